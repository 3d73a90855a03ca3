// The late appends carried over: the live file is opened to append as A
// opens the list, so what is carried goes at its end as it is at that moment.
#include "core/late_appends.h"

#include "core/board_format.h"
#include "core/file_lease.h"
#include "core/flag_list.h"

namespace {

// Open the file that has the name now, to append, made when it is not there.
Outcome OpenLive(std::string_view file_name, dos::File& file) {
  bool made = false;
  return Checked(dos::OpenOrCreateOwn(file, file_name, OwnRecordBytes(file_name), made), Site{Subsystem::Flags, 0x60});
}

}  // namespace

int32_t OwnRecordBytes(std::string_view file_name) { return IsListName(file_name) ? kEntryBytes : 1; }

std::string_view WholePart(std::string_view file_name, std::string_view late) {
  if (IsListName(file_name)) return late.substr(0, late.size() - late.size() % kEntryBytes);
  const size_t end = late.find_last_of("\r\n");
  return end == std::string_view::npos ? std::string_view() : late.substr(0, end + 1);
}

Outcome AddToLive(Board& board, std::string_view file_name, std::string_view bytes) {
  if (bytes.empty()) return Outcome{};
  dos::File live;
  FileLease lease;
  if (Outcome o = OpenLive(file_name, live); !o.ok()) return o;
  Outcome o = lease.Take(board, live);
  if (o.ok()) o = Checked(dos::AppendFromNow(live), Site{Subsystem::Flags, 0x67});
  if (o.ok()) o = Checked(dos::WriteBytes(live, bytes.data(), bytes.size()), Site{Subsystem::Flags, 0x61});
  if (o.ok()) o = Checked(dos::Sync(live), Site{Subsystem::Flags, 0x62});
  lease.Release();
  const Outcome closed = Checked(dos::Close(live), Site{Subsystem::Flags, 0x63});
  return o.ok() ? closed : o;
}
