// A row of its own for every option code and every policy code: a fault
// that writes one code's value into a neighbour's slot, or reads another
// code, turns that code's row red.
#include <cstring>
#include <deque>
#include <string>

#include "export_rows.h"

namespace wine_test::export_table {
namespace {

struct CodeSlot {
  int32_t code;
  int32_t* (*slot)(Fixture&);
};

// The option block as the layout declares it (1003 and 1012 have no slot).
const CodeSlot kOptionSlots[] = {
#define DRAVOLIN_OPTION(n)                            \
  {                                                   \
    n, [](Fixture& f) { return &f.main().Option##n; } \
  }
    DRAVOLIN_OPTION(1000),
    DRAVOLIN_OPTION(1001),
    DRAVOLIN_OPTION(1002),
    DRAVOLIN_OPTION(1004),
    DRAVOLIN_OPTION(1005),
    DRAVOLIN_OPTION(1006),
    DRAVOLIN_OPTION(1007),
    DRAVOLIN_OPTION(1008),
    DRAVOLIN_OPTION(1009),
    DRAVOLIN_OPTION(1010),
    DRAVOLIN_OPTION(1011),
    DRAVOLIN_OPTION(1013),
    DRAVOLIN_OPTION(1014),
    DRAVOLIN_OPTION(1015),
    DRAVOLIN_OPTION(1016),
    DRAVOLIN_OPTION(1017),
    DRAVOLIN_OPTION(1018),
    DRAVOLIN_OPTION(1019),
    DRAVOLIN_OPTION(1020),
#undef DRAVOLIN_OPTION
    {-1008, [](Fixture& f) { return &f.main().SavedOption1008; }},
    {-1009, [](Fixture& f) { return &f.main().SavedOption1009; }},
    {-1010, [](Fixture& f) { return &f.main().SavedOption1010; }},
};

int32_t Pattern(int32_t code) { return 0x5000 + code; }  // a value no other slot holds

void FillOptions(Fixture& f) {
  for (const CodeSlot& s : kOptionSlots) *s.slot(f) = Pattern(s.code);
}

// Every option slot but `changed` as FillOptions left it.
Outcome OthersKept(Fixture& f, int32_t changed) {
  for (const CodeSlot& s : kOptionSlots)
    if (s.code != changed && s.code != 1011)
      CHECK_OR(*s.slot(f) == Pattern(s.code), "slot " + std::to_string(s.code) + " written");
  return {};
}

// The policy block: 1000 and 1002 are texts, the others values.
int32_t* PolicyValue(Fixture& f, int32_t code) {
  return code == 1001 ? &f.qmv().Policy.Policy1001 : &f.qmv().Policy.Policy1003To1016[code - 1003];
}
char* PolicyText(Fixture& f, int32_t code) {
  return code == 1000 ? f.qmv().Policy.Policy1000 : f.qmv().Policy.Policy1002;
}
bool IsText(int32_t code) { return code == 1000 || code == 1002; }
std::string PolicyPattern(int32_t code) { return "kept " + std::to_string(code); }

void FillPolicies(Fixture& f) {
  for (int32_t code = 1000; code <= 1016; ++code) {
    if (IsText(code)) {
      std::strcpy(PolicyText(f, code), PolicyPattern(code).c_str());
    } else {
      *PolicyValue(f, code) = Pattern(code);
    }
  }
}

Outcome PoliciesKept(Fixture& f, int32_t changed) {
  for (int32_t code = 1000; code <= 1016; ++code) {
    if (code == changed) continue;
    const bool kept =
        IsText(code) ? PolicyPattern(code) == PolicyText(f, code) : *PolicyValue(f, code) == Pattern(code);
    CHECK_OR(kept, "policy " + std::to_string(code) + " written");
  }
  return {};
}

}  // namespace

void OptionRows(std::vector<Row>& rows) {
  static std::deque<std::string> names;  // rows keep pointers to them: a deque never moves its elements
  for (const CodeSlot& s : kOptionSlots) {
    if (s.code < 0) continue;
    const int32_t code = s.code;
    auto slot = s.slot;
    names.push_back("Q_SetProtect_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code, slot](Fixture& f) -> Outcome {
                      FillOptions(f);
                      if (code == 1011) f.main().Option1011 = 0;  // off: turning it on saves 1008..1010
                      const int32_t value = 0x7A000000 | code;
                      f.api.Q_SetProtect(code, value);
                      CHECK_OR(*slot(f) == value, "its slot");
                      if (code == 1011) {  // on: 1008..1010 saved
                        CHECK_OR(f.main().SavedOption1008 == Pattern(1008) &&
                                     f.main().SavedOption1009 == Pattern(1009) &&
                                     f.main().SavedOption1010 == Pattern(1010),
                                 "the saved copies");
                        return {};
                      }
                      const Outcome kept = OthersKept(f, code);
                      if (!kept.empty()) return kept;
                      CHECK_OR(f.api.Q_GetProtect(code) == value, "read back");
                      return {};
                    }});
    names.push_back("Q_GetProtect_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillOptions(f);
                      CHECK_OR(f.api.Q_GetProtect(code) == Pattern(code), "another slot's value");
                      return OthersKept(f, -1);
                    }});
  }
}

void PolicyRows(std::vector<Row>& rows) {
  static std::deque<std::string> names;  // rows keep pointers to them: a deque never moves its elements
  for (int32_t code = 1000; code <= 1016; ++code) {
    names.push_back("QMVSetPolicy_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillPolicies(f);
                      const int32_t value = 0x6B000000 | code;
                      const std::string text = "set " + std::to_string(code);
                      CHECK_OR(f.api.QMVSetPolicy(code, value, text.c_str()) == DRAVOLIN_OK, "result");
                      CHECK_OR(IsText(code) ? text == PolicyText(f, code) : *PolicyValue(f, code) == value,
                               "its field");
                      return PoliciesKept(f, code);
                    }});
    names.push_back("QMVGetPolicy_" + std::to_string(code));
    rows.push_back({names.back().c_str(), [code](Fixture& f) -> Outcome {
                      FillPolicies(f);
                      int32_t value = 0;
                      char text[512] = "";
                      CHECK_OR(f.api.QMVGetPolicy(code, &value, text) == DRAVOLIN_OK, "result");
                      CHECK_OR(IsText(code) ? PolicyPattern(code) == text : value == Pattern(code),
                               "another code's field");
                      return PoliciesKept(f, -1);
                    }});
  }
}

}  // namespace wine_test::export_table
