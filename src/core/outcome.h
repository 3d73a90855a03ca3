// What a step of the core came to, the one way the core reports: done, or
// why not (a failure of the file layer with its error number, the call site
// and the system's reason; a refusal in words; a wait that the operator or a
// signal ended; a wait that ran out of its time). The core never ends the
// process: its face looks at the outcome and decides.
#pragma once
#include <cstdint>
#include <string>

#include "platform/dos_file.h"

// Subsystems named by the first group of a fatal report's location.
enum class Subsystem : uint16_t { Shell = 1, Host = 2, Flags = 3, Groups = 4 };

// A call site: subsystem and a number unique within it.
struct Site {
  Subsystem subsystem;
  uint16_t number;
};

struct Outcome {
  enum class Kind {
    Done,
    Failed,       // a file operation failed where no command tests it: the fatal report
    Refused,      // the step cannot be made at all (a board that cannot be locked): words says why
    Interrupted,  // Ctrl-Break or an ending signal ended a wait, with nothing changed
    Busy,         // a wait ran out of the time it was given, with nothing changed; words names the holder
  };
  Kind kind = Kind::Done;
  int code = 0;  // Failed, Refused: the DOS error number
  Site site{Subsystem::Shell, 0};
  dos::Failure failure;  // Failed: what the file layer said of it
  std::string words;     // Refused, Busy: in words, without "qmparcel: " and the full stop

  bool ok() const { return kind == Kind::Done; }
};

// A file operation's result as an outcome: 0 is done; any other number is a
// failure at site, with what the file layer recorded of it.
Outcome Checked(int code, Site site);
// The same failure kept whatever later operations record.
Outcome FailedAt(int code, Site site, const dos::Failure& failure);
Outcome RefusedWith(int code, Site site, std::string words);
Outcome Interrupted();
Outcome BusyWith(std::string words);
