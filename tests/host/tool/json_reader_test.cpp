// The tool's JSON reader: what is JSON is read as written, what is not is
// refused with a reason, and nothing is guessed.
#include <gtest/gtest.h>

#include <string>

#include "json_reader.h"

namespace ctl {
namespace {

struct Refusal {
  const char* what;
  std::string json;
  const char* reason;  // a part of the message
};

TEST(JsonReader, RefusesWhatIsNotJson) {
  const Refusal refusals[] = {
      {"a key given twice", R"({"domain":"corp.example","domain":"evil.example"})", "a key given twice"},
      {"an unknown escape", R"(["\q"])", "an unknown escape"},
      {"\\b is an escape, \\x is not", R"(["\x41"])", "an unknown escape"},
      {"a short \\u", R"(["\u00z"])", "four hexadecimal digits"},
      {"a non-hex \\u", R"(["\u00zz"])", "four hexadecimal digits"},
      {"a signed \\u", R"(["\u-1ab"])", "four hexadecimal digits"},
      {"a \\u beyond one byte", R"(["\u0100"])", "beyond one byte"},
      {"a leading plus", "[+42]", "not a value"},
      {"leading zeros", "[0042]", "leading zero"},
      {"a point without digits", "[42.]", "without digits after its point"},
      {"an exponent without digits", "[4e]", "without digits in its exponent"},
      {"a raw control byte", std::string("[\"a\tb\"]"), "a control character"},
      {"a raw NUL", std::string("[\"a\0b\"]", 7), "a control character"},
      {"a byte that is not UTF-8", "[\"\xE9\"]", "not UTF-8"},
      {"a character beyond one byte", "[\"\xE2\x82\xAC\"]", "beyond one byte"},
      {"an unterminated string", R"(["abc)", "unterminated"},
      {"text after the document", "{} {}", "text after the document"},
      {"a vertical tab as space", "[\v1]", "not a value"},
      {"a trailing comma", "[1,]", "not a value"},
      {"an unknown word", "[nul]", "unknown word"},
      {"nothing", "", "the end of the text"},
  };
  for (const Refusal& r : refusals) {
    JsonValue v;
    std::string error;
    EXPECT_FALSE(ParseJson(r.json, &v, &error)) << r.what;
    EXPECT_NE(error.find(r.reason), std::string::npos) << r.what << ": " << error;
  }
}

TEST(JsonReader, ReadsJsonAsWritten) {
  JsonValue v;
  std::string error;
  ASSERT_TRUE(ParseJson(
      " {\"a\" : [true, false, null, \"\\u00e9\\b\\f\\n\\r\\t\\/\\\"\", \"\xC3\xA9\"], \"b\": {}}\r\n", &v, &error))
      << error;
  ASSERT_EQ(v["a"].items.size(), 5u);
  EXPECT_TRUE(v["a"].items[0].boolean);
  EXPECT_EQ(v["a"].items[2].kind, JsonValue::Kind::kNull);
  EXPECT_EQ(v["a"].items[3].text, "\xE9\b\f\n\r\t/\"");
  EXPECT_EQ(v["a"].items[4].text, "\xE9") << "a UTF-8 character up to U+00FF is its byte";
  EXPECT_EQ(v["b"].kind, JsonValue::Kind::kObject);
  EXPECT_EQ(v["missing"].kind, JsonValue::Kind::kNull);
}

// Objects and arrays nest at most 32 deep, whichever they are.
TEST(JsonReader, NestingOf32IsReadAnd33Refused) {
  for (const char* open_close : {"[]", "{}"}) {
    for (int depth : {31, 32, 33}) {
      std::string doc;
      for (int i = 0; i < depth; ++i) doc += open_close[0] == '[' ? "[" : (i + 1 < depth ? "{\"k\":" : "{");
      for (int i = 0; i < depth; ++i) doc += open_close[1];
      JsonValue v;
      std::string error;
      EXPECT_EQ(ParseJson(doc, &v, &error), depth <= 32) << open_close << " " << depth << ": " << error;
    }
  }
}

struct Number {
  const char* json;
  std::int64_t min, max;
  bool read;
  std::int64_t value;  // when read
};

TEST(JsonReader, NumbersAreIntegersOnlyWithinTheirRange) {
  const Number numbers[] = {
      {"42", 0, UINT32_MAX, true, 42},
      {"4294967295", 0, UINT32_MAX, true, 4294967295},
      {"4294967296", 0, UINT32_MAX, false, 0},
      {"4294967338", 0, UINT32_MAX, false, 0},  // not 42: nothing wraps
      {"99999999999999999999", INT32_MIN, INT32_MAX, false, 0},
      {"-1", 0, UINT32_MAX, false, 0},
      {"-2147483648", INT32_MIN, INT32_MAX, true, INT32_MIN},
      {"-2147483649", INT32_MIN, INT32_MAX, false, 0},
      {"42.0", 0, 100, true, 42},
      {"4.2e1", 0, 100, true, 42},
      {"4200e-2", 0, 100, true, 42},
      {"42.5", 0, 100, false, 0},
      {"1e400", 0, 100, false, 0},
      {"-0", 0, 100, true, 0},
      {"-9223372036854775808", INT64_MIN, INT64_MAX, true, INT64_MIN},
      {"9223372036854775808", INT64_MIN, INT64_MAX, false, 0},
  };
  for (const Number& n : numbers) {
    JsonValue v;
    std::string error;
    ASSERT_TRUE(ParseJson(std::string("[") + n.json + "]", &v, &error)) << n.json << ": " << error;
    std::int64_t value = -12345;
    std::string why;
    EXPECT_EQ(v.items[0].Integer(n.min, n.max, &value, &why), n.read) << n.json << ": " << why;
    if (n.read) {
      EXPECT_EQ(value, n.value) << n.json;
    } else {
      EXPECT_FALSE(why.empty()) << n.json;
    }
  }
  JsonValue text;
  std::string error, why;
  ASSERT_TRUE(ParseJson("[\"42\"]", &text, &error));
  std::int64_t value = 0;
  EXPECT_FALSE(text.items[0].Integer(0, 100, &value, &why)) << "a text is not a number";
}

}  // namespace
}  // namespace ctl
