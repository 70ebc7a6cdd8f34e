// The tool's JSON reader: what is JSON is read as written, what is not is
// refused with a reason, and nothing is guessed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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
      {"an overlong NUL", "[\"\xC0\x80\"]", "not UTF-8"},
      {"an overlong two-byte form", "[\"\xC1\xBF\"]", "not UTF-8"},
      {"an overlong three-byte form", "[\"\xE0\x80\xAF\"]", "not UTF-8"},
      {"the last overlong three-byte form", "[\"\xE0\x9F\xBF\"]", "not UTF-8"},
      {"an overlong four-byte form", "[\"\xF0\x8F\xBF\xBF\"]", "not UTF-8"},
      {"the first surrogate", "[\"\xED\xA0\x80\"]", "not UTF-8"},
      {"the last surrogate", "[\"\xED\xBF\xBF\"]", "not UTF-8"},
      {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", "not UTF-8"},
      {"a lead past F4", "[\"\xF5\x80\x80\x80\"]", "not UTF-8"},
      {"FF", "[\"\xFF\"]", "not UTF-8"},
      {"a stray continuation byte", "[\"a\x80\"]", "not UTF-8"},
      {"a lead and the closing quote", "[\"\xC3\"]", "not UTF-8"},
      {"a three-byte form cut short", "[\"\xE2\x82\"]", "not UTF-8"},
      {"a lead at the end of the text", "[\"\xC3", "not UTF-8"},
      {"a character beyond one byte", "[\"\xE2\x82\xAC\"]", "beyond one byte"},
      {"the last character before the surrogates", "[\"\xED\x9F\xBF\"]", "beyond one byte"},
      {"the first character after them", "[\"\xEE\x80\x80\"]", "beyond one byte"},
      {"the first four-byte form", "[\"\xF0\x90\x80\x80\"]", "beyond one byte"},
      {"U+10FFFF", "[\"\xF4\x8F\xBF\xBF\"]", "beyond one byte"},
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

// The UTF-8 form of every code point, by the encoding rule of RFC 3629
// (no decoding in it): a reference that shares nothing with the reader.
// Bytes as a key: their values in order, and their number.
std::uint64_t KeyOf(const std::string& bytes) {
  std::uint64_t key = bytes.size();
  for (const char b : bytes) key = (key << 8) | static_cast<unsigned char>(b);
  return key;
}

std::unordered_map<std::uint64_t, char32_t> EveryEncoding() {
  std::unordered_map<std::uint64_t, char32_t> all;
  all.reserve(0x110000);
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string e;
    if (c < 0x800) {
      e = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else if (c < 0x10000) {
      e = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      e = {static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
           static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
    }
    all.emplace(KeyOf(e), c);
  }
  return all;
}

// Sequences of bytes from 80 to FF only (no ASCII byte among them): every
// one of two bytes, and of three and four over every lead and second byte
// with the later bytes at the bounds of their ranges. The reader takes one only when it is characters up to
// U+00FF, and otherwise names the first problem the reference finds.
TEST(JsonReader, ReadsUtf8AsEveryEncodingOfEveryCodePointHasIt) {
  const std::unordered_map<std::uint64_t, char32_t> encodings = EveryEncoding();
  std::vector<std::string> sequences;
  // Third and fourth bytes: the bounds of each continuation range, and
  // bytes that are none.
  const int later[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF0, 0xFF};
  for (int a = 0x80; a < 0x100; ++a) {
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string two{static_cast<char>(a), static_cast<char>(b)};
      sequences.push_back(two);
      for (const int c : later) {
        sequences.push_back(two + static_cast<char>(c));
        if (a >= 0xF0)
          for (const int d : later) sequences.push_back(two + static_cast<char>(c) + static_cast<char>(d));
      }
    }
  }
  int wrong = 0;
  for (const std::string& bytes : sequences) {
    // The reference's reading: UTF-8 is prefix-free, so at each point at
    // most one encoding begins there; the first problem is the answer.
    std::string expected;
    const char* problem = nullptr;
    for (std::size_t i = 0; i < bytes.size() && problem == nullptr;) {
      std::size_t length = 2;
      while (length <= 4 && i + length <= bytes.size() && encodings.count(KeyOf(bytes.substr(i, length))) == 0)
        ++length;
      if (length > 4 || i + length > bytes.size()) {
        problem = "not UTF-8";
      } else if (encodings.at(KeyOf(bytes.substr(i, length))) > 0xFF) {
        problem = "beyond one byte";
      } else {
        expected += static_cast<char>(encodings.at(KeyOf(bytes.substr(i, length))));
        i += length;
      }
    }
    JsonValue v;
    std::string error;
    const bool read = ParseJson("[\"" + bytes + "\"]", &v, &error);
    const bool right =
        problem == nullptr ? read && v.items[0].text == expected : !read && error.find(problem) != std::string::npos;
    if (!right && ++wrong <= 5) ADD_FAILURE() << testing::PrintToString(bytes) << ": " << error;
  }
  EXPECT_EQ(wrong, 0) << "of " << sequences.size();
}

// A document written back is read as the same value, members in the order
// the document gave them.
TEST(JsonReader, ADocumentWrittenBackIsReadTheSame) {
  const std::string documents[] = {
      R"({"z":1,"a":[true,false,null,{"m":"\u00e9\"\\","b":-4.2e-1}],"":{}})",
      "[\"\xC3\xA9\\u0001\\u001f\\u007f\\u0000\"]",
      "[[],{},\"\",0,-0,1E+2]",
  };
  for (const std::string& doc : documents) {
    JsonValue first, second;
    std::string error;
    ASSERT_TRUE(ParseJson(doc, &first, &error)) << doc << ": " << error;
    const std::string written = WriteJson(first);
    ASSERT_TRUE(ParseJson(written, &second, &error)) << written << ": " << error;
    EXPECT_TRUE(first == second) << doc << " -> " << written;
  }
  JsonValue v;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"z":1,"a":2,"m":3})", &v, &error));
  ASSERT_EQ(v.members.size(), 3u);
  EXPECT_EQ(v.members[0].first + v.members[1].first + v.members[2].first, "zam");
}

}  // namespace
}  // namespace ctl
