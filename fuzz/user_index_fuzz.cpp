// Looks names up in a user-name index made from the input, the names taken
// from the input too: the result must be what a plain scan of the 31-byte
// records says, every stored name must be found, and a name not folded never.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/virtual_console.h"
#include "console/screen_board.h"
#include "core/host_setup.h"
#include "core/user_index.h"
#include "fuzz_common.h"
#include "platform/text.h"

namespace {

constexpr size_t kRecord = 31, kNameCap = 30;

// The name of a raw record, its length byte capped at the slot's 30.
std::string_view StoredName(std::string_view record) {
  size_t len = static_cast<uint8_t>(record[0]);
  return record.substr(1, len < kNameCap ? len : kNameCap);
}

// A record-by-record scan, the lookup as the board's index defines it.
bool PlainScan(std::string_view index, const std::string& name) {
  for (size_t at = 0; at + kRecord <= index.size(); at += kRecord)
    if (FoldUpper(StoredName(index.substr(at, kRecord))) == name) return true;
  return false;
}

// Look a name up; the program must not end on a readable index, nor keep it open.
bool Lookup(const std::string& name) {
  int free_fd = LowestFreeFd();
  bool found = false;
  Check(UserExists(ScreenBoard(), name, found).ok(), "a readable index never fails");
  Check(LowestFreeFd() == free_fd, "the index is closed");
  return found;
}

}  // namespace

// The first byte gives the length of the typed name (0 to 40), the name
// follows, and the rest is the index.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string typed(bytes.substr(0, data[0] % 41u));
  std::string_view index = bytes.substr(typed.size());
  WriteScratchFile("QMUSERS.PTR", index);
  UserDataPath.Assign(std::string(ScratchDir()) + "/");
  VirtualConsole vc;

  std::string name = FoldUpper(typed);
  Check(Lookup(name) == PlainScan(index, name), "the lookup is a scan of the records");
  if (name != typed) Check(!Lookup(typed), "a name with lower-case letters is never found");
  size_t records = index.size() / kRecord;
  for (size_t k : {size_t{0}, records / 2, records - 1})
    if (k < records) Check(Lookup(FoldUpper(StoredName(index.substr(k * kRecord, kRecord)))), "a stored name is found");
  Check(vc.out.empty() && vc.err.empty(), "no report");
  return 0;
}
