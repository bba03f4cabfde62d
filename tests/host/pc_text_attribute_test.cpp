// The PC text attribute's colours against the ANSI colour numbers, by name.
#include "host/pc_text_attribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

struct ColourCase {
  const char* name;
  std::uint8_t pc;    // the PC's number: black, blue, green, cyan, red, magenta, brown, grey
  std::uint8_t ansi;  // ECMA-48's: black, red, green, yellow, blue, magenta, cyan, white
};

class ColourMap : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourMap, MapsEachWayBetweenThePcAndAnsiNumbers) {
  EXPECT_EQ(host::kAnsiColourOfPc[GetParam().pc], GetParam().ansi);
  EXPECT_EQ(host::kPcColourOfAnsi[GetParam().ansi], GetParam().pc);
}

INSTANTIATE_TEST_SUITE_P(Colours, ColourMap,
                         ::testing::Values(ColourCase{"Black", 0, 0}, ColourCase{"Blue", 1, 4},
                                           ColourCase{"Green", 2, 2}, ColourCase{"Cyan", 3, 6},
                                           ColourCase{"Red", 4, 1}, ColourCase{"Magenta", 5, 5},
                                           ColourCase{"Brown", 6, 3}, ColourCase{"LightGrey", 7, 7}),
                         [](const ::testing::TestParamInfo<ColourCase>& param) { return std::string(param.param.name); });

TEST(PcTextAttribute, SplitsIntoForegroundAndBackground) {
  constexpr std::uint8_t kBlinkingYellowOnBlue = 0x9E;
  EXPECT_EQ(host::ForegroundOf(kBlinkingYellowOnBlue), 14);
  EXPECT_EQ(host::BackgroundOf(kBlinkingYellowOnBlue), 1);
  EXPECT_EQ(host::ForegroundOf(host::kBlackOnLightGrey), 0);
  EXPECT_EQ(host::BackgroundOf(host::kBlackOnLightGrey), 7);
}

}  // namespace
