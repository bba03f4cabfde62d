/*
 * Checks which multitasker is detected around the program and which calls give up a time slice in
 * it. The tests build a Pc on a FakeHost, make one call into the machine code, then look either at
 * the returned kind or at pc.interrupt_trace, where the issued interrupts are recorded in order.
 * Detection is driven by canned probe answers in PcSettings; the release tests pass the kind
 * directly, so they do not depend on detection. A new Pc for each case keeps its trace free of
 * calls made by others.
 */
#include "machine/multitasker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

constexpr std::uint8_t kDosInt = 0x21;
constexpr std::uint8_t kMultiplexInt = 0x2F;
constexpr std::uint8_t kSystemServicesInt = 0x15;
// 0xF4 is the x86 opcode of HLT. It is used in the vector field, so a halt can be compared in the
// same list as real interrupts.
constexpr std::uint8_t kHaltIdle = 0xF4;  // how the stand-in records the HLT idle sequence

// Relies on the defaults of MultitaskerAnswers describing a machine where no probe succeeds:
// PlainDos622 expects kNone from them.
pc::MultitaskerAnswers PlainDos() { return pc::MultitaskerAnswers{}; }

using machine::MultitaskerKind;

struct DetectionCase {
  std::string name;
  pc::MultitaskerAnswers answers;
  MultitaskerKind expected_kind;
};

// Sets the four answers explicitly, so a row does not lean on the defaults. The version is in
// decimal parts: 20, 30 means that DOS reports itself as 20.30.
pc::MultitaskerAnswers With(bool desqview, std::uint8_t windows_al, std::uint8_t major, std::uint8_t minor) {
  pc::MultitaskerAnswers a;
  a.desqview = desqview;
  a.windows_1600_al = windows_al;
  a.dos_major = major;
  a.dos_minor = minor;
  return a;
}

class DetectMultitaskerTest : public ::testing::TestWithParam<DetectionCase> {};

// Precedence is DESQview, Windows, OS/2: With(true, 0x03, 20, 30) fits all three and gives
// kDesqview, while With(false, 0x04, 20, 30) gives kWindowsEnhanced. The AL values 0x00, 0x01,
// 0x02 and 0x80 do not count as Windows. Under major 20 the border lies between minor 9, still
// kOs2Version20, and minor 10, already kOs2Version21.
TEST_P(DetectMultitaskerTest, FindsTheFirstEnvironmentThatAnswers) {
  host::FakeHost host;
  pc::PcSettings settings;
  settings.multitasker = GetParam().answers;
  pc::Pc pc(host, settings);
  EXPECT_EQ(machine::DetectMultitasker(pc), GetParam().expected_kind);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DetectMultitaskerTest,
    ::testing::Values(
        DetectionCase{"PlainDos622", PlainDos(), MultitaskerKind::kNone},
        DetectionCase{"PlainDos5", With(false, 0x00, 5, 0), MultitaskerKind::kNone},
        DetectionCase{"Desqview", With(true, 0x00, 6, 22), MultitaskerKind::kDesqview},
        DetectionCase{"DesqviewBeforeWindowsAndOs2", With(true, 0x03, 20, 30), MultitaskerKind::kDesqview},
        DetectionCase{"WindowsEnhanced", With(false, 0x03, 6, 22), MultitaskerKind::kWindowsEnhanced},
        DetectionCase{"OlderWindows386AnswersFF", With(false, 0xFF, 6, 22), MultitaskerKind::kWindowsEnhanced},
        DetectionCase{"Windows1600Answer01IsNone", With(false, 0x01, 6, 22), MultitaskerKind::kNone},
        DetectionCase{"Windows1600Answer02IsNone", With(false, 0x02, 6, 22), MultitaskerKind::kNone},
        DetectionCase{"Windows1600Answer80IsNone", With(false, 0x80, 6, 22), MultitaskerKind::kNone},
        DetectionCase{"WindowsBeforeOs2", With(false, 0x04, 20, 30), MultitaskerKind::kWindowsEnhanced},
        DetectionCase{"Os2Version20", With(false, 0x00, 20, 0), MultitaskerKind::kOs2Version20},
        DetectionCase{"Os2Minor9IsStill20", With(false, 0x00, 20, 9), MultitaskerKind::kOs2Version20},
        DetectionCase{"Os2Version21", With(false, 0x00, 20, 10), MultitaskerKind::kOs2Version21},
        DetectionCase{"Os2Version2030", With(false, 0x00, 20, 30), MultitaskerKind::kOs2Version21},
        DetectionCase{"Os2Major30", With(false, 0x00, 30, 0), MultitaskerKind::kOs2Version20},
        DetectionCase{"Os2Version1xIsNone", With(false, 0x00, 10, 30), MultitaskerKind::kNone},
        DetectionCase{"Os2Version10IsNone", With(false, 0x00, 10, 0), MultitaskerKind::kNone}),
    [](const ::testing::TestParamInfo<DetectionCase>& param) { return param.param.name; });

// The probes go out in the documented order with the documented registers.
TEST(DetectMultitasker, PlainDosIsAskedEachProbeOnceInOrder) {
  host::FakeHost host;
  pc::Pc pc(host, pc::PcSettings{});
  machine::DetectMultitasker(pc);
  const std::vector<pc::InterruptCall> calls = pc.interrupt_trace.Recent();
  // A fatal check, because the lines below index three entries.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].vector, kDosInt);
  EXPECT_EQ(calls[0].ax, 0x2B01);
  EXPECT_EQ(calls[0].dx, 0x5351);
  EXPECT_EQ(calls[1].vector, kMultiplexInt);
  EXPECT_EQ(calls[1].ax, 0x1600);
  EXPECT_EQ(calls[2].vector, kDosInt);
  // Only AH, the function number, is compared; the value of AL is left open.
  EXPECT_EQ(calls[2].ax >> 8, 0x30);
}

TEST(DetectMultitasker, StopsAtTheFirstThatIsFound) {
  host::FakeHost host;
  pc::PcSettings settings;
  // These answers would satisfy the later probes as well, so a count of one proves that they were
  // not sent.
  settings.multitasker = With(true, 0x03, 20, 30);
  pc::Pc pc(host, settings);
  machine::DetectMultitasker(pc);
  EXPECT_EQ(pc.interrupt_trace.Count(), 1u);
}

struct ReleaseCase {
  std::string name;
  MultitaskerKind kind;
  // Compared by position, so the order counts; an empty list means that no call may be made.
  std::vector<pc::InterruptCall> expected_calls;
};

class ReleaseTimeSliceTest : public ::testing::TestWithParam<ReleaseCase> {};

// The cast value 7 in the table checks that a kind without a case of its own falls through without
// issuing a call.
TEST_P(ReleaseTimeSliceTest, MakesTheCallsOfItsKind) {
  host::FakeHost host;
  pc::Pc pc(host, pc::PcSettings{});
  machine::ReleaseTimeSlice(pc, GetParam().kind);
  const auto& expected = GetParam().expected_calls;
  const std::vector<pc::InterruptCall> calls = pc.interrupt_trace.Recent();
  // Must stop the test on a mismatch, since the loop uses one index for both lists.
  ASSERT_EQ(calls.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("call " + std::to_string(i));
    EXPECT_EQ(calls[i].vector, expected[i].vector);
    EXPECT_EQ(calls[i].ax, expected[i].ax);
    EXPECT_EQ(calls[i].dx, expected[i].dx);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReleaseTimeSliceTest,
    ::testing::Values(
        ReleaseCase{"None", MultitaskerKind::kNone, {}},
        ReleaseCase{"Desqview", MultitaskerKind::kDesqview,
                    {{kSystemServicesInt, 0x101A, 0}, {kSystemServicesInt, 0x1000, 0}, {kSystemServicesInt, 0x1025, 0}}},
        ReleaseCase{"WindowsEnhanced", MultitaskerKind::kWindowsEnhanced, {{kMultiplexInt, 0x1680, 0}}},
        ReleaseCase{"Os2Version20", MultitaskerKind::kOs2Version20, {{kMultiplexInt, 0x1680, 0}}},
        ReleaseCase{"Os2Version21HaltsIdle", MultitaskerKind::kOs2Version21, {{kHaltIdle, 0x0001, 0x0000}}},
        ReleaseCase{"UnknownKindDoesNothing", static_cast<MultitaskerKind>(7), {}}),
    [](const ::testing::TestParamInfo<ReleaseCase>& param) { return param.param.name; });

}  // namespace
