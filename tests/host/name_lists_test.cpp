#include <cstring>
#include <string>

#include "fixture.h"
#include "lists/match_rule.h"
#include "lists/name_lists.h"

namespace dravolin::testing {
namespace {

class MatchRuleTest : public OneProcessTest {};

TEST_F(MatchRuleTest, EntryIsSearchedInsideTheNameIgnoringCase) {
  struct Case {
    int code_page;
    const char* entry;
    const char* name;
    bool matches;
  } cases[] = {
      {1252, "Notepad.exe", "c:\\windows\\notepad.EXE", true},
      {1252, "Notepad.exe", "MyNotepad.exe.bak", true},
      {1252, "Notepad.exe", "notepad", false},   // the entry is longer than the name
      {1252, "", "anything", false},             // an empty entry never matches
      {1252, "\xC4pfel", "\xE4PFEL.exe", true},  // Latin-1 capitals fold in 1252
      {1252, "\\", "\x83\\", true},              // single-byte: every byte is a character
      // Shift-JIS: 0x83 leads a double-byte character whose trail is 0x5C ('\').
      {932, "\\", "\x83\\", false},  // a match never begins at a trail byte
      {932, "\\", "\x83\\\\", true},
      // The trail byte 0x41 looks like 'A' and must not be lowered.
      {932, "\x83\x61", "\x83\x41", false},
      {932, "\x83\x41", "x\x83\x41y", true},
      {932, "a", "\x83\x41", false},
      {932, "ab",
       "\x83\x41"
       "AB",
       true},
  };
  for (const Case& c : cases) {
    kernel.code_page = c.code_page;  // a process's code page is fixed at its start
    Process& started = Spawn();
    EXPECT_EQ(ListEntryMatches(started.state.ansi_case(), c.entry, c.name), c.matches)
        << "cp " << c.code_page << " entry " << ::testing::PrintToString(std::string(c.entry)) << " name "
        << ::testing::PrintToString(std::string(c.name));
  }
}

struct ListCase {
  const char* name;
  NameList list;
  bool cursor;
};
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
const ListCase kLists[] = {
    {"Except", NameList::kExcept, true},
    {"InjectExcept", NameList::kInjectExcept, true},
    {"ClipboardExcept", NameList::kClipboardExcept, true},
    {"QmvProtectProcess", NameList::kQmvProtectProcess, false},
    {"QmvDocumentName", NameList::kQmvDocumentName, false},
};

class NameListTest : public OneProcessTest, public ::testing::WithParamInterface<ListCase> {
 protected:
  NameList list() const { return GetParam().list; }
  Insertion Insert(const std::string& n) { return InsertName(p.state, list(), n.c_str()); }
  Erasure Erase(const std::string& n) { return EraseName(p.state, list(), n.c_str()); }
  std::int32_t Test(const std::string& n) { return IsNameListed(p.state, list(), n.c_str()); }
  static std::string Unique(int i) { return "name" + std::to_string(i) + "#"; }  // none inside another
};

TEST_P(NameListTest, FreshListListsNothing) {
  EXPECT_EQ(Test("C:\\x.exe"), DRAVOLIN_NOT_LISTED);
  EXPECT_EQ(Erase("x"), Erasure::kNoMatch);
}

// An entry lists every name it occurs in, whatever the case, and an
// erasure by such a name takes away that entry and says which it was.
TEST_P(NameListTest, AnEntryListsTheNamesItOccursInUntilANameErasesIt) {
  ASSERT_EQ(Insert("first.exe"), Insertion::kStored);
  ASSERT_EQ(Insert("Notepad.exe"), Insertion::kStored);
  EXPECT_EQ(Test("c:\\windows\\notepad.EXE"), DRAVOLIN_LISTED);
  EXPECT_EQ(Test("notepad"), DRAVOLIN_NOT_LISTED);
  ErasedEntry erased;
  ASSERT_EQ(EraseName(p.state, list(), "C:\\NOTEPAD.EXE", &erased), Erasure::kErased);
  EXPECT_EQ(erased.slot, 1);
  EXPECT_STREQ(erased.text, "Notepad.exe") << "the entry as it stood, not the mark written over it";
  ErasedEntry untouched;
  EXPECT_EQ(EraseName(p.state, list(), "C:\\NOTEPAD.EXE", &untouched), Erasure::kNoMatch);
  EXPECT_EQ(untouched.slot, -1);
  EXPECT_EQ(Test("c:\\windows\\notepad.EXE"), DRAVOLIN_NOT_LISTED);
  EXPECT_EQ(Test("first.exe"), DRAVOLIN_LISTED);
}

TEST_P(NameListTest, DuplicatesAreRefusedInOneDirectionOnly) {
  ASSERT_EQ(Insert("app"), Insertion::kStored);
  ASSERT_EQ(Insert("myapp.exe"), Insertion::kCovered);  // already covered by "app": stores nothing
  ASSERT_EQ(Erase("app"), Erasure::kErased);
  EXPECT_EQ(Test("myapp.exe"), DRAVOLIN_NOT_LISTED) << "myapp.exe was never stored";
  ASSERT_EQ(Insert("myapp.exe"), Insertion::kStored);
  ASSERT_EQ(Insert("app"), Insertion::kStored);  // occurs inside an entry, but is stored
  ASSERT_EQ(Erase("myapp.exe"), Erasure::kErased);
  EXPECT_EQ(Test("app"), DRAVOLIN_LISTED);
}

TEST_P(NameListTest, NamesThatDoNotFitASlotAreRefused) {
  const std::string longest(259, 'n');
  EXPECT_EQ(Insert(longest), Insertion::kStored);
  EXPECT_EQ(Test(longest), DRAVOLIN_LISTED);
  const std::string too_long(260, 'm');
  EXPECT_EQ(Insert(too_long), Insertion::kFailed);
  EXPECT_EQ(Test(too_long), DRAVOLIN_NOT_LISTED);
  EXPECT_EQ(Test(too_long + "x"), DRAVOLIN_NOT_LISTED);
}

TEST_P(NameListTest, NullNameIsTheEmptyText) {
  ASSERT_EQ(Insert("kept"), Insertion::kStored);
  EXPECT_EQ(IsNameListed(p.state, list(), nullptr), DRAVOLIN_NOT_LISTED);
  EXPECT_EQ(EraseName(p.state, list(), nullptr), Erasure::kNoMatch);
  EXPECT_EQ(InsertName(p.state, list(), nullptr), Insertion::kStored);
  EXPECT_EQ(Test("kept"), DRAVOLIN_LISTED);
}

TEST_P(NameListTest, CapacityAndReuse) {
  if (GetParam().cursor) {
    for (int i = 0; i < 254; ++i) ASSERT_EQ(Insert(Unique(i)), Insertion::kStored);
    EXPECT_EQ(Test(Unique(253)), DRAVOLIN_LISTED);
    EXPECT_EQ(Test(Unique(0)), DRAVOLIN_LISTED);
    ASSERT_EQ(Insert(Unique(254)), Insertion::kStored);  // overwrites slot 0, the oldest
    EXPECT_EQ(Test(Unique(0)), DRAVOLIN_NOT_LISTED);
    EXPECT_EQ(Test(Unique(254)), DRAVOLIN_LISTED);
  } else {
    for (int i = 0; i < 255; ++i) ASSERT_EQ(Insert(Unique(i)), Insertion::kStored);
    EXPECT_EQ(Insert(Unique(999)), Insertion::kFull);
    EXPECT_EQ(Insert(""), Insertion::kFull);
    EXPECT_EQ(Insert(Unique(3)), Insertion::kCovered) << "covered before full";
    ASSERT_EQ(Erase(Unique(17)), Erasure::kErased);
    EXPECT_EQ(Insert(Unique(999)), Insertion::kStored);
    EXPECT_EQ(Test(Unique(999)), DRAVOLIN_LISTED);
    EXPECT_EQ(Insert(Unique(1000)), Insertion::kFull);
  }
}

// The generator supplies the instance names, which the test framework requires to be unique and
// free of punctuation.
INSTANTIATE_TEST_SUITE_P(Lists, NameListTest, ::testing::ValuesIn(kLists),
                         [](const auto& info) { return std::string(info.param.name); });

// A value that names no list is refused by every operation, as a failure
// of its own kind, and touches no section: it does not stand for another list.
TEST_F(MatchRuleTest, AValueThatNamesNoListIsRefusedAndTouchesNothing) {
  Process& p = Spawn();
  const auto none = static_cast<NameList>(5);
  EXPECT_EQ(SectionOfList(none), kSectionCount);
  EXPECT_EQ(InsertName(p.state, none, "x.exe"), Insertion::kFailed);
  EXPECT_EQ(EraseName(p.state, none, "x.exe"), Erasure::kFailed);
  EXPECT_EQ(IsNameListed(p.state, none, "x.exe"), DRAVOLIN_NOT_LISTED);
  EXPECT_EQ(FirstListedEntry(p.state, none, "x.exe"), kNotFound);
  EXPECT_EQ(ReadList(p.state, none).slots, nullptr);
  dravolin::ForEachSection([&](auto traits) {
    EXPECT_FALSE(kernel.ObjectExists(decltype(traits)::kName)) << decltype(traits)::kKey << " was attached";
  });
  EXPECT_EQ(VisitSection(kSectionCount, -1, [](auto traits) { return int{decltype(traits)::kIndex}; }), -1);
  EXPECT_EQ(VisitSection(kQmvSection, -1, [](auto traits) { return int{decltype(traits)::kIndex}; }), kQmvSection);
}

class CursorListTest : public OneProcessTest {
 protected:
};

TEST_F(CursorListTest, FirstInsertWritesSlotZeroCursorAndCount) {
  ASSERT_EQ(InsertName(p.state, NameList::kInjectExcept, "abcde"), Insertion::kStored);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&except());
  EXPECT_EQ(std::memcmp(bytes + 8, "abcde", 6), 0);
  EXPECT_EQ(except().InjectExcept.Next, 1);
  EXPECT_EQ(except().InjectExcept.Count, 1);
  ASSERT_EQ(InsertName(p.state, NameList::kClipboardExcept, "abcde"), Insertion::kStored);
  EXPECT_EQ(std::memcmp(bytes + 98316, "abcde", 6), 0);
  EXPECT_EQ(except().ClipboardExcept.Next, 1);
  EXPECT_EQ(except().ClipboardExcept.Count, 1);
}

TEST_F(CursorListTest, EraseMarksOnlyTheFirstMatchAndKeepsItsPosition) {
  for (const char* n : {"a1", "b2", "foo", "c3", "d4", "tools"}) InsertName(p.state, NameList::kExcept, n);
  ASSERT_EQ(EraseName(p.state, NameList::kExcept, "C:\\Tools\\Foo.exe"), Erasure::kErased);
  EXPECT_STREQ(main().ExceptNames[2].Text, "???.???");
  EXPECT_STREQ(main().ExceptNames[5].Text, "tools");
  EXPECT_EQ(IsNameListed(p.state, NameList::kExcept, "C:\\Tools\\Foo.exe"), DRAVOLIN_LISTED);
  EXPECT_EQ(main().ExceptNext, 6);
  EXPECT_EQ(main().ExceptCount, 6);
  InsertName(p.state, NameList::kExcept, "next");
  EXPECT_STREQ(main().ExceptNames[6].Text, "next") << "written at the cursor, not into the erased slot";
}

TEST_F(CursorListTest, EmptyInsertBlanksTheSlotAtTheCursor) {
  InsertName(p.state, NameList::kClipboardExcept, "");
  EXPECT_EQ(except().ClipboardExcept.Next, 1);
  EXPECT_EQ(except().ClipboardExcept.Count, 1);
  EXPECT_EQ(IsNameListed(p.state, NameList::kClipboardExcept, "x"), DRAVOLIN_NOT_LISTED);
}

TEST_F(CursorListTest, WrapKeepsCountAt254AndNeverTouchesTheLastSlot) {
  std::memset(except().InjectExcept.Names[254].Text, 'Z', 260);
  for (int i = 0; i < 600; ++i) InsertName(p.state, NameList::kInjectExcept, ("n" + std::to_string(i) + "#").c_str());
  EXPECT_EQ(except().InjectExcept.Count, 254);
  EXPECT_EQ(except().InjectExcept.Next, 600 % 254);
  EXPECT_EQ(except().InjectExcept.Names[254].Text[0], 'Z');
  EXPECT_EQ(IsNameListed(p.state, NameList::kInjectExcept, "ZZZ"), DRAVOLIN_NOT_LISTED)
      << "the last slot is never tested";
}

// A foreign writer can put anything into the sections: every list operation
// must stay within its slots and fields.
TEST_F(CursorListTest, GarbageSectionsNeverMakeTheListsStepOutside) {
  const std::int32_t bad_values[] = {-1, 254, 255, 1 << 30, INT32_MIN};
  for (std::int32_t bad : bad_values) {
    std::memset(&main(), 0xA5, sizeof(MainSegment));  // no slot has a terminating zero
    std::memset(&except(), 0x5A, sizeof(ExceptSegment));
    std::memset(p.state.AttachForCaller<QmvSegment>(), 'Q', sizeof(QmvSegment));
    main().ExceptNext = bad;
    main().ExceptCount = bad;
    except().InjectExcept.Next = bad;
    except().InjectExcept.Count = 7;
    except().ClipboardExcept.Next = 3;
    except().ClipboardExcept.Count = bad;
    for (const ListCase& l : kLists) {
      IsNameListed(p.state, l.list, "C:\\probe.exe");
      const Insertion inserted = InsertName(p.state, l.list, "inserted");
      EraseName(p.state, l.list, "QQQQ");
      if (l.cursor) {
        EXPECT_EQ(inserted, Insertion::kStored);
        EXPECT_EQ(IsNameListed(p.state, l.list, "inserted.exe"), DRAVOLIN_LISTED) << l.name << " value " << bad;
      } else {
        EXPECT_EQ(inserted, Insertion::kFull) << "every garbage slot is taken";
      }
    }
    EXPECT_GE(main().ExceptNext, 0);
    EXPECT_LT(main().ExceptNext, 254);
  }
}

}  // namespace
}  // namespace dravolin::testing
