// The key-name table: spot checks across every group, the empty names between them and the
// "???" fallback.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "input/key_names.h"

namespace koravi {
namespace {

TEST(KeyName, NamesAcrossTheTable) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {0, "???"},   {1, "ESC"},   {2, "1"},     {11, "0"},    {12, "-"},    {15, "TAB"},
      {16, "Q"},    {27, "]"},    {28, "RET"},  {29, "lCT"},  {30, "A"},    {40, "*"},
      {41, "^"},    {42, "lST"},  {43, "\\"},   {44, "Z"},    {53, "/"},    {54, "rST"},
      {57, "SPC"},  {58, "CAP"},  {59, "F1"},   {68, "F10"},  {69, "NLK"},  {70, "SLK"},
      {71, "n7"},   {83, "n."},   {87, "F11"},  {88, "F12"},  {100, "F13"}, {102, "F15"},
      {112, "KNA"}, {121, "CNV"}, {123, "NCV"}, {125, "YEN"}, {141, "n="},  {144, "^"},
      {145, "AT"},  {146, ":"},   {147, "_"},   {148, "KNJ"}, {149, "STP"}, {150, "AX"},
      {151, "ULB"}, {156, "nET"}, {157, "rCT"}, {179, "n,"},  {181, "n/"},  {183, "SYS"},
      {184, "rAT"}, {197, "PAU"}, {199, "HOM"}, {200, "UP"},  {201, "PUP"}, {203, "LFT"},
      {205, "RGT"}, {207, "END"}, {208, "DWN"}, {209, "PDN"}, {210, "INS"}, {211, "DEL"},
      {219, "lWN"}, {223, "SLP"},
  };
  // Compares the characters, not the pointers, and prints the code whose name differs.
  for (auto c : cases) EXPECT_STREQ(KeyName(c.code), c.name) << c.code;
}

TEST(KeyName, GapsAreEmptyAndOutsideCodesAreUnknown) {
  for (int code : {84,  85,  86,  89,  99,  103, 111, 113, 122, 124, 140, 142, 152, 155,
                   158, 178, 180, 182, 185, 196, 198, 202, 204, 206, 212, 218, 224, 255}) {
    EXPECT_STREQ(KeyName(code), "") << code;
  }
  EXPECT_STREQ(KeyName(-1), "???");
  EXPECT_STREQ(KeyName(256), "???");
  int named = 0;
  for (int code = 1; code < 256; ++code) {
    EXPECT_LE(std::strlen(KeyName(code)), 3u) << code;
    named += KeyName(code)[0] != '\0';
  }
  // The total catches a name added or lost at a code that neither list checks. The keymap coverage
  // test builds on it: 123 less five keys makes its 118.
  EXPECT_EQ(named, 123);
}

}  // namespace
}  // namespace koravi
