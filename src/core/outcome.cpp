// The outcomes the core hands its faces.
#include "core/outcome.h"

#include <utility>

Outcome Checked(int code, Site site) {
  if (code == dos::kOk) return Outcome{};
  // The file layer's last failure is copied at once, so a cleanup call such as the Close after a
  // failed write cannot replace the reason.
  return FailedAt(code, site, dos::LastFailure());
}

// The code is not tested here: even 0 gives a Failed outcome.
Outcome FailedAt(int code, Site site, const dos::Failure& failure) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::Failed;
  outcome.code = code;
  outcome.site = site;
  outcome.failure = failure;
  return outcome;
}

Outcome RefusedWith(int code, Site site, std::string words) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::Refused;
  outcome.code = code;
  outcome.site = site;
  outcome.words = std::move(words);
  return outcome;
}

// Code stays 0 here and in BusyWith, so callers must test kind or ok(), not code.
Outcome Interrupted() {
  Outcome outcome;
  outcome.kind = Outcome::Kind::Interrupted;
  return outcome;
}

Outcome BusyWith(std::string words) {
  Outcome outcome;
  outcome.kind = Outcome::Kind::Busy;
  outcome.words = std::move(words);
  return outcome;
}
