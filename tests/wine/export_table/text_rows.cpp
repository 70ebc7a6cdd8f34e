// The text fields: each setter stores the longest text that fits, whole,
// into its own field only; each getter reads the live bytes and writes
// nothing past the field's size.
#include <cstring>

#include "export_rows.h"

namespace wine_test::export_table {
namespace {

struct TextField {
  const char* setter;
  const char* getter;
  std::size_t size;
  char* (*field)(Fixture&);
};

const TextField kTexts[] = {
    {"SetDomain", "GetDomain", 260, [](Fixture& f) { return f.main().Domain; }},
    {"Q_SetClipBoardOwner", "Q_GetClipBoardOwner", 2000, [](Fixture& f) { return f.main().ClipboardOwner; }},
    {"SetImagePath", "GetImagePath", 4096, [](Fixture& f) { return f.main().ImagePath; }},
    {"QMVSetConfigFilePath", "QMVGetConfigFilePath", 2048, [](Fixture& f) { return f.qmv().QmvConfigPath; }},
};

}  // namespace

void TextRows(std::vector<Row>& rows) {
  for (const TextField& t : kTexts) {
    rows.push_back({t.setter, [&t](Fixture& f) -> Outcome {
                      for (const TextField& other : kTexts) std::strcpy(other.field(f), other.setter);
                      const std::string text = Text(t.setter, t.size - 1);
                      CHECK_OR(f.Get<int32_t(const char*)>(t.setter)(text.c_str()) == DRAVOLIN_OK, "result");
                      CHECK_OR(std::memcmp(t.field(f), text.c_str(), t.size) == 0, "not stored whole");
                      for (const TextField& other : kTexts)
                        if (&other != &t)
                          CHECK_OR(std::strcmp(other.field(f), other.setter) == 0, "another field changed");
                      std::vector<char> out(t.size, 0);
                      CHECK_OR(f.Get<int32_t(char*)>(t.getter)(out.data()) == DRAVOLIN_OK && text == out.data(),
                               "getter");
                      return {};
                    }});
    rows.push_back({t.getter, [&t](Fixture& f) -> Outcome {
                      for (const TextField& other : kTexts) std::strcpy(other.field(f), other.getter);
                      const std::string text = Text(t.getter, t.size - 1);
                      std::memcpy(t.field(f), text.c_str(), t.size);  // as another process writes it
                      std::vector<char> out(t.size + 16, '#');
                      CHECK_OR(f.Get<int32_t(char*)>(t.getter)(out.data()) == DRAVOLIN_OK, "result");
                      CHECK_OR(text == out.data(), "not the field's live text");
                      CHECK_OR(out[t.size] == '#', "wrote past the field's size");
                      return {};
                    }});
  }
}

}  // namespace wine_test::export_table
