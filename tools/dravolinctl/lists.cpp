// The five name lists.
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "lists/name_lists.h"

namespace ctl {
namespace {

// Ties the name typed on the command line to the library's list and to the three exports that
// change or test it, so that the code below serves the lists without a branch for each.
struct ListOps {
  const char* name;
  dravolin::NameList list;
  int32_t (*insert)(const char*);
  int32_t (*erase)(const char*);
  int32_t (*test)(const char*);
};

// The order here is the order in which ShowLists prints. The names are matched exactly, and List
// spells them out again in its "unknown list" message, so a new row needs a change there too.
const ListOps kLists[] = {
    {"except", dravolin::NameList::kExcept, InsertExceptProcess, EarseExceptProcess, IsExceptProcess},
    {"inject", dravolin::NameList::kInjectExcept, InsertInjectExceptProcess, EarseInjectExceptProcess,
     IsInjectExceptProcess},
    {"clipboard", dravolin::NameList::kClipboardExcept, InsertClipboardExceptProcess, EarseClipboardExceptProcess,
     IsClipboardExceptProcess},
    {"qmv-process", dravolin::NameList::kQmvProtectProcess, QMVInsertProtectProcess, QMVEarseProtectProcess,
     QMVIsProtectProcess},
    {"qmv-document", dravolin::NameList::kQmvDocumentName, QMVInsertProtectDocumentName, QMVEarseProtectDocumentName,
     QMVIsDocumentName},
};

// The slots a list's entries can stand in: below its stored count for a
// cursor list, all of them otherwise.
int SlotsInUse(const dravolin::ListContents& v) {
  // A cursor list is known by its non-null next. Its stored count is clamped before use as a loop
  // bound, so a damaged count cannot lead the loop past the slots.
  return v.next != nullptr ? dravolin::ClampedCount(*v.count, DRAVOLIN_CURSOR_POSITIONS) : DRAVOLIN_NAME_SLOTS;
}

void ShowList(Report& r, const ListOps& list) {
  list.test("");  // attaches (or creates) the list's section, as every export does
  // This read comes after the test call above, which attaches the section it looks at.
  const dravolin::ListContents v = dravolin::ReadList(Lib().state(), list.list);
  r.BeginObject(list.name);
  // Null slots mean the list could not be read. The object is closed on this path as well, to keep
  // the report's nesting balanced.
  if (v.slots == nullptr) {
    r.Flag("available", false);
    r.EndObject();
    return;
  }
  if (v.next != nullptr) {
    r.Field("cursor", dravolin::Load(*v.next));
    r.Field("stored_count", dravolin::Load(*v.count));
  }
  r.BeginArray("entries");
  for (int i = 0; i < SlotsInUse(v); ++i) {
    // Empty slots are skipped but the others keep their own index, so a gap shows: with slot 1
    // empty, the entries read 0, 2.
    if (dravolin::Load(v.slots[i].Text[0]) != '\0') ShowNameSlot(r, i, v.slots[i]);
  }
  r.EndArray();
  r.EndObject();
}

const ListOps* FindList(const std::string& name) {
  for (const ListOps& l : kLists)
    if (name == l.name) return &l;
  return nullptr;
}

}  // namespace

void ShowNameSlot(Report& r, int slot, const NameSlot& entry) {
  const dravolin::FieldText<DRAVOLIN_NAME_SLOT_SIZE> text(entry.Text);
  r.BeginObject(nullptr);
  r.Field("slot", slot);
  r.Field("name", text.text);
  r.EndObject();
}

// Counts the entries ShowList would print. An unknown name and a list that cannot be read both
// give 0, the same as an empty list.
int ListEntryCount(const std::string& name) {
  const ListOps* list = FindList(name);
  if (list == nullptr) return 0;
  list->test("");
  const dravolin::ListContents v = dravolin::ReadList(Lib().state(), list->list);
  int n = 0;
  for (int i = 0; v.slots != nullptr && i < SlotsInUse(v); ++i) n += dravolin::Load(v.slots[i].Text[0]) != '\0' ? 1 : 0;
  return n;
}

void ShowLists(Report& r) {
  r.BeginObject("lists");
  for (const ListOps& l : kLists) ShowList(r, l);
  r.EndObject();
}

int List(const Args& a, const Options& o) {
  const char* usage = "usage: list NAME show | list NAME insert|erase|test TEXT";
  if (a.empty()) return Usage(usage);
  const ListOps* list = FindList(a[0]);
  if (list == nullptr)
    return Usage("unknown list '" + a[0] + "'; the lists are: except inject clipboard qmv-process qmv-document");
  if (a.size() == 2 && a[1] == "show") {
    Report r(o.json);
    ShowList(r, *list);
    return kExitOk;
  }
  if (a.size() != 3) return Usage(usage);
  const std::string& op = a[1];
  const char* text = a[2].c_str();
  if (op == "test") {
    const bool listed = list->test(text) == DRAVOLIN_LISTED;
    Report r(o.json);
    r.Flag("listed", listed);
    return listed ? kExitOk : kExitFailed;
  }
  if (op == "insert") {
    NoteIfStateEndsHere();
    // Asked before the insert, because insert answers DRAVOLIN_OK both when it stores the name and
    // when an entry already covers it; only this earlier answer tells the two messages apart.
    const bool covered = list->test(text) == DRAVOLIN_LISTED;
    const int32_t result = list->insert(text);
    if (result == DRAVOLIN_OK) {
      std::printf(covered ? "already covered by an entry: nothing stored\n" : "inserted\n");
      return kExitOk;
    }
    // The length is looked at only after the library has refused, to give a clearer reason than
    // the result's text. One character of the slot is left for the terminator, hence the limit of
    // the slot size minus 1.
    if (a[2].size() >= DRAVOLIN_NAME_SLOT_SIZE)
      return Failed("insert", result,
                    "refused: an entry holds at most " + std::to_string(DRAVOLIN_NAME_SLOT_SIZE - 1) +
                        " characters, and this name has " + std::to_string(a[2].size()));
    return Failed("insert", result, DravolinResultText(result));
  }
  if (op == "erase") {
    NoteIfStateEndsHere();
    // Asked before the erase: afterwards the entry that matched may be gone, and erase answers
    // DRAVOLIN_OK even when no entry matched.
    const bool covered = list->test(text) == DRAVOLIN_LISTED;
    const int32_t result = list->erase(text);
    if (result != DRAVOLIN_OK) return Failed("erase", result, DravolinResultText(result));
    std::printf(covered
                    ? "erased the first entry that occurs in the name\n"
                    : "nothing erased: no entry occurs in the name (an entry is erased by a name that contains it)\n");
    return kExitOk;
  }
  return Usage(usage);
}

}  // namespace ctl
