/*
 * Walks each section's invariants, reporting every broken one to a sink and, on a writable layout,
 * repairing it on the spot. InspectSection and MendSection call the same Walk templates; the
 * constness of the layout decides whether the repair helpers write or do nothing. Each walk makes
 * one Inspector, which counts findings and passes them on. Ranges are checked before the loops
 * that rely on them, and counts are clamped again there, because a check leaves a bad value in
 * place.
 */
#include "sections/integrity.h"

#include <cstring>

#include "common/ascii.h"
#include "common/untrusted_fields.h"
#include "sections/section_traits.h"

namespace dravolin {
namespace {

// Repairs, written once for both walks. On a const layout they do not
// apply: the check walks the same rules and cannot write.
template <typename T>
void Fix(T& field, T value) {
  // T is deduced from both arguments, so the value must have exactly the field's type; hence 0U
  // for ids and the cast for a computed count.
  Store(field, value);
}
template <typename T>
void Fix(const T& /*field*/, T /*value*/) {}
template <typename T>
void Clear(T& object) {
  std::memset(&object, 0, sizeof object);
}
template <typename T>
void Clear(const T& /*object*/) {}
template <std::size_t N>
void Terminate(char (&field)[N]) {
  // Gives up the last character: a full eight-byte field "ABCDEFGH" becomes "ABCDEFG".
  field[N - 1] = '\0';
}
template <std::size_t N>
void Terminate(const char (&/*field*/)[N]) {}

// Holds the rule tests and the finding count of one walk. It keeps the section name, sink and
// context as plain pointers, so they must outlive the walk.
class Inspector {
 public:
  Inspector(const char* section, FindingSink sink, void* context) : section_(section), sink_(sink), context_(context) {}

  // True when the rule is broken; the finding is reported.
  bool Broken(bool broken, const char* rule, int index = -1) {
    if (!broken) return false;
    // Counted even without a sink, so a caller can ask for the number alone.
    ++count_;
    if (sink_ != nullptr) sink_({section_, rule, index}, context_);
    return true;
  }

  // A count or cursor within lo..hi.
  template <typename Field>
  void Range(Field& field, std::int32_t lo, std::int32_t hi, const char* rule) {
    const std::int32_t value = Load(field);
    // Moves the value to the nearer bound: with 0..100, -3 becomes 0 and 130 becomes 100.
    if (Broken(value < lo || value > hi, rule)) Fix(field, value < lo ? lo : hi);
  }

  // A text field that ends within its width.
  template <typename Field>
  void Terminated(Field& field, const char* rule, int index = -1) {
    // Field is deduced as the array type, so sizeof covers the whole width and the search cannot
    // run past it.
    if (Broken(std::memchr(field, 0, sizeof field) == nullptr, rule, index)) Terminate(field);
  }

  template <typename Slot>
  void NameSlots(Slot* slots, int count, const char* rule) {
    for (int i = 0; i < count; ++i) Terminated(slots[i].Text, rule, i);
  }

  // Process ids of a table: each occurs once; free_copy(first, copy) for a later copy.
  template <typename Ids, typename OnDuplicate>
  void UniqueIds(const Ids& ids, const char* rule, OnDuplicate free_copy) {
    for (int i = 0; i < DRAVOLIN_PID_SLOTS; ++i) {
      const std::uint32_t id = Load(ids[i]);
      if (id == 0) continue;
      // Looks only at earlier slots and stops at the first match, so the first slot keeps the id.
      // An id in slots 3, 8 and 9 gives two findings, (3, 8) and (3, 9), whether or not the copies
      // are freed on the way.
      for (int j = 0; j < i; ++j) {
        if (Load(ids[j]) == id) {
          if (Broken(true, rule, i)) free_copy(j, i);
          break;
        }
      }
    }
  }

  int count() const { return count_; }

 private:
  const char* section_;
  FindingSink sink_;
  void* context_;
  int count_ = 0;
};

using KeyRow = std::int32_t[DRAVOLIN_KEYS_PER_PID];

bool RowEmpty(const KeyRow& row) {
  for (const std::int32_t& key : row)
    if (Load(key) != 0) return false;
  return true;
}

// Checks a list's cursor, its count, and the text of each entry below the count. A cursor beyond
// the count raises the count to it, keeping the entry already written: cursor 7 with count 6 gives
// count 7. A cursor below the count is valid.
template <typename Count, typename Slot>
void CursorList(Inspector& in, Count& next, Count& count, Slot* slots) {
  in.Range(next, 0, DRAVOLIN_CURSOR_POSITIONS - 1, "list cursor outside 0..253");
  in.Range(count, 0, DRAVOLIN_CURSOR_POSITIONS, "list count outside 0..254");
  // An insert raises the count before it moves the cursor on.
  if (in.Broken(Load(next) > ClampedCount(count, DRAVOLIN_CURSOR_POSITIONS), "list cursor beyond its count"))
    Fix(count, Load(next));
  // In a mend this uses the count as just repaired, so entries it now takes in are checked too; in
  // a check the stored count is clamped instead.
  in.NameSlots(slots, ClampedCount(count, DRAVOLIN_CURSOR_POSITIONS), "list entry without its terminator");
}

template <std::size_t N>
bool KeyTextsEqual(const char (&a)[N], const char (&b)[N]) {
  const FieldText<N> x(a);
  const FieldText<N> y(b);
  return EqualsIgnoringAsciiCase(x.text, y.text);
}

// Two records share a key when process id, key number, key name and key code all agree, the two
// texts without regard to ASCII case.
bool SameLogKey(const AdminLogRecord& a, const AdminLogRecord& b) {
  return Load(a.LogPid) == Load(b.LogPid) && Load(a.LogKeyNumber) == Load(b.LogKeyNumber) &&
         KeyTextsEqual(a.LogKeyName, b.LogKeyName) && KeyTextsEqual(a.LogKeyCode, b.LogKeyCode);
}

// A key that occurs twice in a row: the later copy is cleared.
template <typename Row>
void KeysOnceInARow(Inspector& in, Row& row, int r) {
  for (int c = 0; c < DRAVOLIN_KEYS_PER_PID; ++c) {
    const std::int32_t key = Load(row[c]);
    if (key == 0) continue;
    // The first occurrence stays, so removing copies cannot empty a row.
    for (int d = 0; d < c; ++d) {
      if (Load(row[d]) == key) {
        if (in.Broken(true, "key twice in one row", r)) Fix(row[c], 0);
        break;
      }
    }
  }
}

// The keys of a copy's row join the first slot's row where there is room.
void MergeKeyRows(const KeyRow& /*first*/, const KeyRow& /*copy*/) {}
// Chosen when the first row is writable. Each non-zero key of the copy is sought in the first row
// while its lowest free cell is noted: {5, 0, 7} joined by {7, 9} skips 7 and puts 9 in the middle
// cell. When the first row is full, a key it lacks is dropped.
void MergeKeyRows(KeyRow& first, const KeyRow& copy) {
  for (const std::int32_t& key : copy) {
    const std::int32_t k = Load(key);
    // A zero cell is no key; counting it as present skips the search and the store.
    bool present = k == 0;
    int free_cell = -1;
    for (int c = 0; c < DRAVOLIN_KEYS_PER_PID && !present; ++c) {
      const std::int32_t held = Load(first[c]);
      present = held == k;
      if (held == 0 && free_cell < 0) free_cell = c;
    }
    if (!present && free_cell >= 0) Store(first[free_cell], k);
  }
}

// The protected-process table: a free slot has an empty row, a registered
// id has a key, keys occur once in a row, ids once in the table.
template <typename Main>
void ProtectedProcessTable(Inspector& in, Main& m) {
  // Rows are settled before duplicate ids are sought, so ids freed here for want of a key take no
  // part in that search.
  for (int r = 0; r < DRAVOLIN_PID_SLOTS; ++r) {
    auto& row = m.DependKeyRows[r];
    const bool empty = RowEmpty(row);
    if (Load(m.ProtectPids[r]) == 0) {
      if (in.Broken(!empty, "free slot with keys in its row", r)) Clear(row);
    } else if (in.Broken(empty, "registered process without a key", r)) {
      // Without a key the registration is not complete, so the slot is freed.
      Fix(m.ProtectPids[r], 0U);
    } else {
      KeysOnceInARow(in, row, r);
    }
  }
  in.UniqueIds(m.ProtectPids, "process registered in two slots", [&](int first, int copy) {
    // The order matters: the keys are saved first, the row is cleared next, and the id is freed
    // last. A mend that dies after the clearing leaves an id without a key, which the next one
    // frees.
    MergeKeyRows(m.DependKeyRows[first], m.DependKeyRows[copy]);
    Clear(m.DependKeyRows[copy]);
    Fix(m.ProtectPids[copy], 0U);
  });
}

// The window table: count and cursor in range, every entry in use below
// the count (a high-water mark), a window recorded once.
template <typename Main>
void WindowTable(Inspector& in, Main& m) {
  in.Range(m.DependWindowCount, 0, DRAVOLIN_WINDOW_ENTRIES, "window count outside 0..100");
  in.Range(m.DependWindowCursor, 0, DRAVOLIN_WINDOW_ENTRIES - 1, "window cursor outside 0..99");
  // The highest index in use sets the least valid count: an entry in use at index 4 with count 3
  // raises the count to 5 rather than losing the entry.
  int highest = -1;
  for (int i = 0; i < DRAVOLIN_WINDOW_ENTRIES; ++i)
    if (Load(m.DependWindowEntries[i].Kind) != DRAVOLIN_WINDOW_KIND_FREE) highest = i;
  if (in.Broken(highest >= Load(m.DependWindowCount), "window entry in use above the count", highest))
    Fix(m.DependWindowCount, static_cast<std::int32_t>(highest + 1));
  // In a check the count may still be out of range, so it is clamped before it bounds the loop.
  const int windows = ClampedCount(m.DependWindowCount, DRAVOLIN_WINDOW_ENTRIES);
  for (int i = 0; i < windows; ++i) {
    auto& e = m.DependWindowEntries[i];
    if (Load(e.Kind) == DRAVOLIN_WINDOW_KIND_FREE) continue;
    for (int j = 0; j < i; ++j) {
      const DependWindowEntry& f = m.DependWindowEntries[j];
      if (Load(f.Kind) != DRAVOLIN_WINDOW_KIND_FREE && Load(f.Window) == Load(e.Window)) {
        // Frees the later entry and leaves the count alone; as a high-water mark it may cover free
        // entries.
        if (in.Broken(true, "window recorded twice", i)) Fix(e.Kind, DRAVOLIN_WINDOW_KIND_FREE);
        break;
      }
    }
  }
}

template <typename Main>
int WalkMain(Main& m, FindingSink sink, void* context) {
  // Main may be const here, so the traits are named by the plain type.
  Inspector in(SectionTraits<MainSegment>::kKey, sink, context);
  CursorList(in, m.ExceptNext, m.ExceptCount, m.ExceptNames);
  ProtectedProcessTable(in, m);
  WindowTable(in, m);
  in.Terminated(m.ImagePath, "ImagePath without its terminator");
  in.Terminated(m.ClipboardOwner, "ClipboardOwner without its terminator");
  in.Terminated(m.Domain, "Domain without its terminator");
  return in.count();
}

template <typename Except>
int WalkExcept(Except& e, FindingSink sink, void* context) {
  Inspector in(SectionTraits<ExceptSegment>::kKey, sink, context);
  CursorList(in, e.InjectExcept.Next, e.InjectExcept.Count, e.InjectExcept.Names);
  CursorList(in, e.ClipboardExcept.Next, e.ClipboardExcept.Count, e.ClipboardExcept.Names);
  return in.count();
}

template <typename Qmv>
int WalkQmv(Qmv& q, FindingSink sink, void* context) {
  Inspector in(SectionTraits<QmvSegment>::kKey, sink, context);
  in.Terminated(q.QmvConfigPath, "configuration path without its terminator");
  in.UniqueIds(q.QmvPids, "process registered in two slots",
               [&](int /*first*/, int copy) { Fix(q.QmvPids[copy], 0U); });
  // These two name tables are walked over all their slots, without a count to bound them.
  in.NameSlots(q.QmvProtectNames, DRAVOLIN_NAME_SLOTS, "list entry without its terminator");
  in.NameSlots(q.QmvDocumentNames, DRAVOLIN_NAME_SLOTS, "list entry without its terminator");
  in.Terminated(q.Policy.Policy1000, "policy 1000 without its terminator");
  in.Terminated(q.Policy.Policy1002, "policy 1002 without its terminator");
  return in.count();
}

template <typename Log>
int WalkAdminLog(Log& log, FindingSink sink, void* context) {
  Inspector in(SectionTraits<AdminLogSegment>::kKey, sink, context);
  for (int r = 0; r < DRAVOLIN_ADMINLOG_RECORDS; ++r) {
    auto& rec = log.AdminLogRecords[r];
    if (Load(rec.LogPid) <= 0) continue;  // free, whatever else it holds
    in.Terminated(rec.LogShortText, "record text without its terminator", r);
    in.Terminated(rec.LogMediumText, "record text without its terminator", r);
    in.Terminated(rec.LogKeyName, "record text without its terminator", r);
    in.Terminated(rec.LogSecondName, "record text without its terminator", r);
    in.Terminated(rec.LogKeyCode, "record text without its terminator", r);
    in.Terminated(rec.LogLongText, "record text without its terminator", r);
    // Only earlier records in use are compared, so the first record with a key survives. Clearing
    // the later one zeroes its LogPid too, which makes it free for the comparisons that follow.
    for (int s = 0; s < r; ++s) {
      if (Load(log.AdminLogRecords[s].LogPid) > 0 && SameLogKey(log.AdminLogRecords[s], rec)) {
        if (in.Broken(true, "two records with one key", r)) Clear(rec);
        break;
      }
    }
  }
  return in.count();
}

}  // namespace

// The const argument makes the walk's template type const, which selects the repair overloads that
// do nothing.
int InspectSection(const MainSegment& main, FindingSink sink, void* context) { return WalkMain(main, sink, context); }
int InspectSection(const ExceptSegment& except, FindingSink sink, void* context) {
  return WalkExcept(except, sink, context);
}
int InspectSection(const QmvSegment& qmv, FindingSink sink, void* context) { return WalkQmv(qmv, sink, context); }
int InspectSection(const AdminLogSegment& log, FindingSink sink, void* context) {
  return WalkAdminLog(log, sink, context);
}

// The writable argument selects the repairing overloads; the result counts what was found, not
// what remains.
int MendSection(MainSegment& main, FindingSink sink, void* context) { return WalkMain(main, sink, context); }
int MendSection(ExceptSegment& except, FindingSink sink, void* context) { return WalkExcept(except, sink, context); }
int MendSection(QmvSegment& qmv, FindingSink sink, void* context) { return WalkQmv(qmv, sink, context); }
int MendSection(AdminLogSegment& log, FindingSink sink, void* context) { return WalkAdminLog(log, sink, context); }

}  // namespace dravolin
