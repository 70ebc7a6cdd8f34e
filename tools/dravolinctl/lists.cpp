// The five name lists.
#include <cstring>
#include <string>

#include "commands.h"
#include "common/untrusted_fields.h"
#include "dravolin/dravolin.h"
#include "library.h"
#include "lists/name_lists.h"

namespace ctl {
namespace {

using dravolin::NameList;

NameList ListOf(const std::string& key) {
  for (const dravolin::NameListInfo& l : dravolin::kNameLists)
    if (key == l.key) return l.list;
  return NameList::kExcept;  // not reached: the dispatcher takes only the keys of the list table
}

// The slots a list's entries can stand in: below its stored count for a
// cursor list, all of them otherwise.
int SlotsInUse(const dravolin::ListContents& v) {
  // A cursor list is known by its non-null next. Its stored count is clamped before use as a loop
  // bound, so a damaged count cannot lead the loop past the slots.
  return v.next != nullptr ? dravolin::ClampedCount(*v.count, DRAVOLIN_CURSOR_POSITIONS) : DRAVOLIN_NAME_SLOTS;
}

bool IsErasedMark(const NameSlot& slot) {
  const dravolin::FieldText<DRAVOLIN_NAME_SLOT_SIZE> text(slot.Text);
  return std::strcmp(text.text, dravolin::kErasedNameMark) == 0;
}

void ShowList(Report& r, const dravolin::NameListInfo& list) {
  const dravolin::ListContents v = dravolin::ReadList(Lib().state(), list.list);
  r.BeginObject(list.key);
  if (v.slots == nullptr) {
    r.Flag("available", false);
    r.EndObject();
    return;
  }
  if (v.next != nullptr) {
    r.Field("cursor", dravolin::Load(*v.next));
    r.Field("stored_count", dravolin::Load(*v.count));
  }
  // An erased entry of a cursor list keeps its slot under the mark, which
  // the list counts: shown as erased, not as the mark's text.
  r.BeginArray("entries");
  for (int i = 0; i < SlotsInUse(v); ++i) {
    if (v.next != nullptr && IsErasedMark(v.slots[i])) {
      r.BeginObject(nullptr);
      r.Field("slot", i);
      r.Flag("erased", true);
      r.EndObject();
    } else if (dravolin::Load(v.slots[i].Text[0]) != '\0') {
      ShowNameSlot(r, i, v.slots[i]);
    }
  }
  r.EndArray();
  r.EndObject();
}

// A slot holds bytes: a name in a double-byte code page has fewer
// characters than that.
std::string TooLong(const std::string& name) {
  return "refused: an entry holds at most " + std::to_string(DRAVOLIN_NAME_SLOT_SIZE - 1) +
         " bytes, and this name has " + std::to_string(name.size()) + " bytes";
}

}  // namespace

void ShowNameSlot(Report& r, int slot, const NameSlot& entry) {
  const dravolin::FieldText<DRAVOLIN_NAME_SLOT_SIZE> text(entry.Text);
  r.BeginObject(nullptr);
  r.Field("slot", slot);
  r.Field("name", text.text);
  r.EndObject();
}

int ListEntryCount(NameList list) {
  const dravolin::ListContents v = dravolin::ReadList(Lib().state(), list);
  int n = 0;
  for (int i = 0; v.slots != nullptr && i < SlotsInUse(v); ++i)
    n += dravolin::Load(v.slots[i].Text[0]) != '\0' && !(v.next != nullptr && IsErasedMark(v.slots[i])) ? 1 : 0;
  return n;
}

void ShowLists(Report& r) {
  r.BeginObject("lists");
  for (const dravolin::NameListInfo& l : dravolin::kNameLists) ShowList(r, l);
  r.EndObject();
}

int ShowListCommand(const ListValues& v) {
  const NameList list = ListOf(v.list);
  Report r(v.json);
  for (const dravolin::NameListInfo& l : dravolin::kNameLists)
    if (l.list == list) ShowList(r, l);
  return kExitOk;
}

int TestList(const ListTextValues& v) {
  const bool listed = dravolin::IsNameListed(Lib().state(), ListOf(v.list), v.text.c_str()) == DRAVOLIN_LISTED;
  Report r(v.json);
  r.Flag("listed", listed);
  return listed ? kExitOk : kExitFailed;
}

// The library's own operations, which tell what they did: a name stored and
// a name already covered are both success to the export.
int InsertList(const ListTextValues& v) {
  const NameList list = ListOf(v.list);
  const std::string& name = v.text;
  const SectionWrite write(dravolin::SectionOfList(list));
  switch (dravolin::InsertName(Lib().state(), list, name.c_str())) {
    case dravolin::Insertion::kStored:
      Out("inserted " + TextQuoted(name) + "\n");
      write.Done();
      return kExitOk;
    case dravolin::Insertion::kCovered:
      Out("already covered by an entry: nothing stored\n");
      return kExitOk;
    case dravolin::Insertion::kFull:
      return Failed("insert", DRAVOLIN_LIST_FULL, DravolinResultText(DRAVOLIN_LIST_FULL));
    case dravolin::Insertion::kFailed:
      break;
  }
  if (name.size() >= DRAVOLIN_NAME_SLOT_SIZE) return Failed("insert", DRAVOLIN_FAILED, TooLong(name));
  return Failed("insert", DRAVOLIN_FAILED, DravolinResultText(DRAVOLIN_FAILED));
}

int EraseList(const ListTextValues& v) {
  const NameList list = ListOf(v.list);
  const SectionWrite write(dravolin::SectionOfList(list));
  dravolin::ErasedEntry erased;
  switch (dravolin::EraseName(Lib().state(), list, v.text.c_str(), &erased)) {
    case dravolin::Erasure::kErased:
      Out("erased slot " + std::to_string(erased.slot) + " " + TextQuoted(erased.text) +
          ", the first entry that occurs in the name\n");
      write.Done();
      return kExitOk;
    case dravolin::Erasure::kNoMatch:
      Out("nothing erased: no entry occurs in the name (an entry is erased by a name that contains it)\n");
      return kExitOk;
    case dravolin::Erasure::kFailed:
      break;
  }
  return Failed("erase", DRAVOLIN_FAILED, DravolinResultText(DRAVOLIN_FAILED));
}

}  // namespace ctl
