// The list tests over a grid of inputs, not a point: lists of 1 to 254
// entries, names of 8 to 4,000 bytes, and entry shapes chosen to defeat a
// shortcut as well as to show it (distinct paths, paths sharing the name's
// prefix, entries made of the name's byte pairs, entries longer than the
// name, one-byte entries, entries sharing the name's first byte), under the
// process's code page (1252 or 932: scripts/bench.sh runs one process of
// each). No cell matches: every entry is looked at. Each cell is timed
// against the byte-scan floor and the previous release in the same run; the
// entries are written into the except list in place, so both DLLs test the
// same slots.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "dravolin/layout.h"
#include "rows.h"

namespace bench {
namespace {

enum class Shape { kDistinct, kSharedPrefix, kNamePairs, kLonger, kOneByte, kSharedFirstByte };
struct ShapeInfo {
  Shape shape;
  const char* label;
};
constexpr ShapeInfo kShapes[] = {{Shape::kDistinct, "distinct paths"},
                                 {Shape::kSharedPrefix, "sharing its prefix"},
                                 {Shape::kNamePairs, "of its byte pairs"},
                                 {Shape::kLonger, "longer, of its pairs"},
                                 {Shape::kOneByte, "one byte"},
                                 {Shape::kSharedFirstByte, "sharing its first byte"}};

bool DoubleByte() { return GetACP() == 932; }

// Texts of the code page: lower-case path characters and, under 932, katakana
// (0x83 0x40..0x96) as well.
class Texts {
 public:
  explicit Texts(std::uint32_t seed) : random_(seed) {}
  int Pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  std::string Segment(std::size_t length) {
    std::string s;
    while (s.size() < length) {
      if (DoubleByte() && Pick(3) == 0 && s.size() + 2 <= length) {
        s += '\x83';
        s += static_cast<char>(0x40 + Pick(0x56));
      } else {
        s += static_cast<char>('a' + Pick(26));
      }
    }
    return s;
  }
  // A path of exactly `length` bytes (never ending in a lead byte), from
  // "c:\program files\vendor\application\" on.
  std::string Name(std::size_t length) {
    std::string s = "c:\\program files\\vendor\\application\\";
    while (s.size() < length + 8) s += Segment(4 + static_cast<std::size_t>(Pick(8))) + "\\";
    s.resize(length);
    if (length >= 12) s.replace(length - 8, 8, "\\app.exe");
    return s;
  }

 private:
  std::mt19937 random_;
};

// Whether `entry` occurs in `name`, ASCII letters folded, at a character
// start: enough to keep every cell a "no match" one.
bool Occurs(const std::string& entry, const std::string& name) {
  auto fold = [](std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  const std::string e = fold(entry), n = fold(name);
  for (std::size_t p = 0; p + e.size() <= n.size();) {
    if (n.compare(p, e.size(), e) == 0) return true;
    p += DoubleByte() && static_cast<unsigned char>(n[p]) >= 0x81 && static_cast<unsigned char>(n[p]) <= 0x9F ? 2 : 1;
  }
  return false;
}

// A walk over the name's own byte pairs, of `length` bytes.
std::string PairWalk(const std::string& name, std::size_t length, Texts& texts) {
  std::string s(1, name[static_cast<std::size_t>(texts.Pick(static_cast<int>(name.size() - 1)))]);
  while (s.size() < length) {
    std::vector<char> next;
    for (std::size_t i = 0; i + 1 < name.size(); ++i)
      if (name[i] == s.back()) next.push_back(name[i + 1]);
    if (next.empty()) next.push_back(name[0]);
    s += next[static_cast<std::size_t>(texts.Pick(static_cast<int>(next.size())))];
  }
  return s;
}

std::string OneEntry(Shape shape, const std::string& name, Texts& texts) {
  switch (shape) {
    case Shape::kDistinct:
      return "c:\\" + texts.Segment(6) + "\\" + texts.Segment(8) + "\\" + texts.Segment(6) + ".exe";
    case Shape::kSharedPrefix:
      return name.substr(0, std::min<std::size_t>(17, name.size() - 1)) + texts.Segment(6) + "\\" + texts.Segment(5) +
             ".exe";
    case Shape::kNamePairs:
      return PairWalk(
          name, 2 + static_cast<std::size_t>(texts.Pick(static_cast<int>(std::min<std::size_t>(name.size(), 257)))),
          texts);
    case Shape::kLonger: {
      const std::size_t shortest = name.size() + 1;
      return PairWalk(name, shortest + static_cast<std::size_t>(texts.Pick(static_cast<int>(260 - shortest))), texts);
    }
    case Shape::kOneByte:
      return std::string(1, "#!%&()=~^|"[texts.Pick(10)]);
    case Shape::kSharedFirstByte:
      return name.substr(0, 1) + texts.Segment(4 + static_cast<std::size_t>(texts.Pick(20)));
  }
  return {};
}

// `count` entries of the shape, none of which occurs in the name (a short
// name has few walks of its pairs that do not: fewer entries then).
std::vector<std::string> Entries(Shape shape, const std::string& name, int count, Texts& texts) {
  std::vector<std::string> entries;
  for (int attempts = 0; static_cast<int>(entries.size()) < count && attempts < 200000; ++attempts) {
    std::string e = OneEntry(shape, name, texts);
    if (e.size() > 259) e.resize(259);
    if (!e.empty() && !Occurs(e, name)) entries.push_back(e);
  }
  while (!entries.empty() && static_cast<int>(entries.size()) < count) entries.push_back(entries.back());
  return entries;
}

struct Cell {
  int entries;
  std::size_t name_length;
  const ShapeInfo* shape;
};

class Grid {
 public:
  explicit Grid(Bench& b) : b_(b), main_(b.ours.Get<MainSegment*()>("Q_GetShareData")()) {}

  void Run(const Cell& c) {
    Texts texts(static_cast<std::uint32_t>(c.entries * 7919 + c.name_length * 31 + static_cast<int>(c.shape->shape)));
    const std::string name = texts.Name(c.name_length);
    const std::vector<std::string> entries = Entries(c.shape->shape, name, c.entries, texts);
    std::memset(main_->ExceptNames, 0, sizeof main_->ExceptNames);
    for (int i = 0; i < c.entries; ++i)
      std::memcpy(main_->ExceptNames[i].Text, entries[i].c_str(), entries[i].size() + 1);
    main_->ExceptCount = c.entries;
    main_->ExceptNext = c.entries % DRAVOLIN_CURSOR_POSITIONS;
    std::vector<const char*> texts_of;
    for (const std::string& e : entries) texts_of.push_back(e.c_str());
    b_.floors.byte_scan_set(texts_of.data(), c.entries, name.c_str());
    auto ours = b_.ours.Get<int32_t(const char*)>("IsExceptProcess");
    auto reference = b_.reference.Get<int32_t(const char*)>("IsExceptProcess");
    if (ours(name.c_str()) != reference(name.c_str())) std::printf("  (the two DLLs answer this cell differently)\n");
    const double once = Loop([&] { ours(name.c_str()); }, 20);
    const int n = std::max(1, static_cast<int>(100e-6 / std::max(once, 1e-9)));
    const std::string what = "cp" + std::to_string(GetACP()) + ", " + std::to_string(c.entries) + " x " +
                             std::to_string(c.name_length) + " B, " + c.shape->label;
    const char* const text = name.c_str();
    const Figures f = b_.Time(
        what, "byte scan",
        [text](const Dll& d) -> Operation {
          auto test = d.Get<int32_t(const char*)>("IsExceptProcess");
          return [test, text] { test(text); };
        },
        [this] { b_.floors.byte_scan(); }, n);
    if (f.to_reference > worst_.to_reference) {
      worst_ = f;
      worst_what_ = what;
    }
  }
  void Clear() {
    std::memset(main_->ExceptNames, 0, sizeof main_->ExceptNames);
    main_->ExceptCount = 0;
    main_->ExceptNext = 0;
  }
  void PrintWorst() const {
    std::printf("\nworst cell of the grid (%d-bit, code page %u): %s, %.3fx the reference, %.3fx the floor\n",
                static_cast<int>(sizeof(void*) * 8), GetACP(), worst_what_.c_str(), worst_.to_reference,
                worst_.to_floor);
  }

 private:
  Bench& b_;
  MainSegment* main_;
  Figures worst_;
  std::string worst_what_;
};

}  // namespace

void ListGridRows(Bench& b, bool short_form) {
  std::vector<int> counts = {1, 8, 32, 127, 254};
  std::vector<std::size_t> lengths = {8, 40, 260, 1000, 2048, 4000};
  if (short_form) {
    counts = {1, 8, 254};
    lengths = {8, 40, 4000};
  }
  std::printf("\nthe list grid, code page %u%s\n", GetACP(), short_form ? " (short form)" : "");
  Grid grid(b);
  for (const ShapeInfo& shape : kShapes)
    for (const int count : counts)
      for (const std::size_t length : lengths) {
        if (shape.shape == Shape::kLonger && length >= 259) continue;  // no entry is longer than 259
        grid.Run({count, length, &shape});
      }
  grid.Clear();
  grid.PrintWorst();
}

}  // namespace bench
