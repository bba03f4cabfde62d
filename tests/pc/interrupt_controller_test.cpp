// The cascaded 8259 pair: priorities, masks, lines in service and the end-of-interrupt
// commands, as the processor and the ports see them.
#include "pc/interrupt_controller.h"

#include <gtest/gtest.h>

namespace {

namespace pic = pc::pic;

class ControllersTest : public ::testing::Test {
 protected:
  void Unmask(std::uint16_t mask_port, std::uint8_t bits) {
    controllers.Write(mask_port, static_cast<std::uint8_t>(controllers.Read(mask_port) & ~bits));
  }
  pc::InterruptControllers controllers;
};

TEST_F(ControllersTest, StartAsTheBiosLeavesThem) {
  EXPECT_EQ(controllers.Read(pic::kFirstMaskPort), 0xF8);
  EXPECT_EQ(controllers.Read(pic::kSecondMaskPort), 0xFF);
  EXPECT_EQ(controllers.TakeInterrupt(), -1);
}

TEST_F(ControllersTest, AMaskedLineWaitsUntilItIsUnmasked) {
  controllers.SetRequest(4, true);
  EXPECT_FALSE(controllers.Pending());
  Unmask(pic::kFirstMaskPort, 0x10);
  EXPECT_TRUE(controllers.Pending());
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0C);
  EXPECT_EQ(controllers.First().InService(), 0x10);
}

// Line 3 outranks line 4; while 3 is in service, 4 waits, and the non-specific end of
// interrupt ends the highest-priority line in service.
TEST_F(ControllersTest, LinesAreTakenByPriorityAndBlockedByOneInService) {
  Unmask(pic::kFirstMaskPort, 0x18);
  controllers.SetRequest(4, true);
  controllers.SetRequest(3, true);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0B);
  EXPECT_EQ(controllers.TakeInterrupt(), -1) << "line 4 waits behind line 3 in service";
  controllers.SetRequest(3, false);
  controllers.Write(pic::kFirstCommandPort, pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0C);
}

// Line 3 interrupts the handler of line 4: the non-specific end of interrupt ends line 3
// alone, and line 4 stays in service, still holding line 5 back.
TEST_F(ControllersTest, TheNonSpecificEndOfInterruptEndsOnlyTheInnermostLine) {
  Unmask(pic::kFirstMaskPort, 0x38);
  controllers.SetRequest(4, true);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0C);
  controllers.SetRequest(4, false);
  controllers.SetRequest(3, true);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0B);
  EXPECT_EQ(controllers.First().InService(), 0x18);
  controllers.SetRequest(3, false);
  controllers.SetRequest(5, true);
  controllers.Write(pic::kFirstCommandPort, pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.First().InService(), 0x10);
  EXPECT_EQ(controllers.TakeInterrupt(), -1) << "line 5 waits behind line 4 in service";
}

// A line that still asks after its end of interrupt is taken again.
TEST_F(ControllersTest, ARequestThatStaysIsTakenAgainAfterTheEndOfInterrupt) {
  Unmask(pic::kFirstMaskPort, 0x08);
  controllers.SetRequest(3, true);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0B);
  EXPECT_EQ(controllers.TakeInterrupt(), -1);
  controllers.Write(pic::kFirstCommandPort, pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0B);
}

// IRQ 10 reaches the processor through the first controller's line 2 with vector 0x72; both
// controllers hold it in service until each has had its end of interrupt.
TEST_F(ControllersTest, TheSecondControllerIsCascadedIntoLineTwo) {
  Unmask(pic::kSecondMaskPort, 0x04);
  controllers.SetRequest(10, true);
  EXPECT_EQ(controllers.First().Requests() & 0x04, 0x04);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x72);
  EXPECT_EQ(controllers.First().InService(), 0x04);
  EXPECT_EQ(controllers.Second().InService(), 0x04);
  controllers.Write(pic::kFirstCommandPort, pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.TakeInterrupt(), -1) << "the second controller still has it in service";
  controllers.Write(pic::kSecondCommandPort, pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x72);
}

TEST_F(ControllersTest, TheSecondControllersMaskAlsoHoldsItsLines) {
  controllers.SetRequest(10, true);
  EXPECT_FALSE(controllers.Pending());
  controllers.Write(pic::kFirstMaskPort, 0xFF);  // the cascade line itself masked
  Unmask(pic::kSecondMaskPort, 0x04);
  EXPECT_FALSE(controllers.Pending());
  Unmask(pic::kFirstMaskPort, 0x04);
  EXPECT_TRUE(controllers.Pending());
}

// An OCW3 with bit 5 set (0x28) has the bits of a non-specific end of interrupt in bits 5-7,
// but is none; the command port reads the requests.
TEST_F(ControllersTest, AnOcw3IsNoEndOfInterrupt) {
  Unmask(pic::kFirstMaskPort, 0x10);
  controllers.SetRequest(4, true);
  controllers.SetRequest(5, true);
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0C);
  controllers.Write(pic::kFirstCommandPort, pic::kOcw3 | pic::kNonSpecificEoi);
  EXPECT_EQ(controllers.First().InService(), 0x10);
  EXPECT_EQ(controllers.Read(pic::kFirstCommandPort), 0x30);
}

}  // namespace

namespace {

// The kept "any unmasked request" follows every change of a request or a mask, on either
// controller, a line in service or not.
TEST_F(ControllersTest, AnyUnmaskedRequestFollowsRequestsAndMasks) {
  struct Step {
    const char* name;
    int irq;  // -1: a mask write instead
    bool asserted;
    std::uint16_t mask_port;
    std::uint8_t mask;
    bool expected;
  };
  const Step steps[] = {
      {"IRQ 4 asks, masked", 4, true, 0, 0, false},
      {"IRQ 4 unmasked", -1, false, pic::kFirstMaskPort, 0xE8, true},
      {"IRQ 4 released", 4, false, 0, 0, false},
      {"IRQ 10 asks, masked on the second", 10, true, 0, 0, false},
      {"IRQ 10 unmasked", -1, false, pic::kSecondMaskPort, 0xFB, true},
      {"the cascade masked on the first", -1, false, pic::kFirstMaskPort, 0xEC, true},
      {"IRQ 10 masked again", -1, false, pic::kSecondMaskPort, 0xFF, false},
      {"IRQ 3 asks, masked", 3, true, 0, 0, false},
      {"every line unmasked", -1, false, pic::kFirstMaskPort, 0x00, true},
  };
  EXPECT_FALSE(controllers.AnyUnmaskedRequest());
  for (const Step& step : steps) {
    if (step.irq >= 0) {
      controllers.SetRequest(step.irq, step.asserted);
    } else {
      controllers.Write(step.mask_port, step.mask);
    }
    EXPECT_EQ(controllers.AnyUnmaskedRequest(), step.expected) << step.name;
  }
  // taking the interrupt puts the line in service; it still asks
  EXPECT_EQ(controllers.TakeInterrupt(), 0x0B);
  EXPECT_TRUE(controllers.AnyUnmaskedRequest());
}

}  // namespace
