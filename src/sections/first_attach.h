// The first attach of the main section, as a decision over what it found.
//
// The main section has one initial value besides the system's zeros,
// DefaultProtect = 1, and a process stores it only into a section it can
// tell is new: peers of other builds share the section and know nothing of
// the ready event beside it, and a value they stored must stand.
//
// The ready event says who may store. A process of this build that creates
// the section makes the event unset (or resets it) after its create and sets
// it after its store, all under the writer lock; one that finds the section
// makes the event set, in the same call that makes it. So an unset event
// always means that a creator of this build has not finished with the
// section it made, and a made event means no process of this build holds
// the section: a peer's (or one whose creator of this build died before it
// made the event, which cannot be told from a peer's). The event is had
// after the section and let go before it.
//
// LibraryState makes the OS calls; these functions decide, from the facts
// they found, what to do next.
#pragma once

namespace dravolin {

// The ready event as this attach found it.
enum class ReadyEvent {
  kNone,        // its name is held by another object: no event
  kMade,        // this attach made it
  kFoundSet,    // it existed, set
  kFoundUnset,  // it existed, unset: a creator of this build has not finished
};

// The writer lock as this attach had it.
enum class LockTake {
  kNotHad,     // not waited for, timed out, or not to be had
  kTaken,      // free, or released by its holder
  kTakenOver,  // its holder died holding it
};

struct FirstAttachFacts {
  bool created = false;  // this attach's create made the section; else it found the section
  ReadyEvent event = ReadyEvent::kNone;
  bool default_protect_zero = false;  // in a found section, read after the event
  LockTake lock = LockTake::kNotHad;
  bool event_set_after_lock = false;  // the event once the lock was waited for
};

// Whether an attach that found the section waits once for its writer lock
// before it uses it: for an unfinished creator of this build, and, where a
// peer made the section and it reads DefaultProtect 0, for the peer's
// creator, which stores under the same lock. (A creator waits for the lock
// before its create whatever it finds.)
bool WaitsForWriterLock(const FirstAttachFacts& found);

// What the attach does, in this order, before it uses the section.
struct FirstAttachSteps {
  bool mend = false;         // the lock was taken over: repair what the holder left half done
  bool reset_event = false;  // a creator found the event set (left by a finder in between)
  bool store = false;        // DefaultProtect = 1
  bool set_event = false;
};
FirstAttachSteps DecideFirstAttach(const FirstAttachFacts& facts);

}  // namespace dravolin
