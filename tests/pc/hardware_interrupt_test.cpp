// Hardware interrupts on the PC stand-in: a serial card's interrupt reaches a handler on its
// vector where the program touches the platform, as the interrupt flag, the masks and the
// controllers allow; the BIOS's handler silences a line nobody hooked; DOS gets and sets
// vectors; a line that cannot be opened ends the program. The cards' lines and UARTs as the
// command line and the settings give them.
#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/fake_host.h"
#include "pc/pc.h"

namespace {

namespace reg = pc::uart;
namespace pic = pc::pic;

constexpr std::uint16_t kCom2 = 0x2F8;
constexpr std::int64_t kUsPerMs = 1000;

class HardwareInterruptTest : public ::testing::Test {
 protected:
  HardwareInterruptTest() { host.AttachLine(true); }

  void Start() { machine = std::make_unique<pc::Pc>(host, settings); }

  // COM2 as a driver leaves it: received-data interrupt on, OUT2 on, its line unmasked, and a
  // handler on `vector` that takes one byte and ends the interrupt.
  void HookCom2(std::uint8_t vector, int irq) {
    const pc::FarPointer handler = machine->cpu.vectors.PlaceRoutine([this, irq] {
      taken.push_back(static_cast<char>(machine->In(kCom2 + reg::kReceiveBuffer)));
      if (irq >= 8) machine->Out(pic::kSecondCommandPort, pic::kNonSpecificEoi);
      machine->Out(pic::kFirstCommandPort, pic::kNonSpecificEoi);
    });
    machine->cpu.vectors.Set(vector, handler);
    machine->Out(kCom2 + reg::kInterruptEnable, reg::kIerReceivedData);
    machine->Out(kCom2 + reg::kModemControl, reg::kMcrOut2);
    const std::uint16_t mask_port = irq >= 8 ? pic::kSecondMaskPort : pic::kFirstMaskPort;
    const auto bit = static_cast<std::uint8_t>(1 << (irq % 8));
    machine->Out(mask_port, static_cast<std::uint8_t>(machine->In(mask_port) & ~bit));
  }

  host::FakeHost host;
  pc::PcSettings settings;
  std::unique_ptr<pc::Pc> machine;
  std::string taken;
};

// A byte that arrives while the program waits is handed to the handler when the wait ends.
TEST_F(HardwareInterruptTest, AByteFromTheLineRunsTheHandlerAtTheNextTouch) {
  Start();
  HookCom2(0x0B, 3);
  host.line().ArriveAt(5 * kUsPerMs, "hi");
  machine->IdleUntilNextTick();
  EXPECT_EQ(taken, "hi");
  EXPECT_EQ(host.ElapsedUs() / kUsPerMs, 5) << "the wait ends when the byte arrives";
}

TEST_F(HardwareInterruptTest, WithInterruptsDisabledTheHandlerWaitsForSti) {
  Start();
  HookCom2(0x0B, 3);
  host.line().ArriveAt(0, "x");
  machine->Cli();
  machine->In(kCom2 + reg::kLineStatus);
  machine->Pump();
  EXPECT_EQ(taken, "");
  machine->Sti();
  EXPECT_EQ(taken, "x");
}

TEST_F(HardwareInterruptTest, ACardSetToIrq10InterruptsThroughTheSecondController) {
  settings.serial_cards[1].irq = 10;
  Start();
  HookCom2(0x72, 10);
  host.line().ArriveAt(0, "ab");
  machine->Pump();
  EXPECT_EQ(taken, "ab");
}

struct CardLineCase {
  const char* name;
  int irq;
  std::uint8_t vector;
};
void PrintTo(const CardLineCase& c, std::ostream* out) { *out << c.name; }

class CardLine : public HardwareInterruptTest, public ::testing::WithParamInterface<CardLineCase> {};

// The edges of the lines a card may be set to: line 2 itself on the first controller, and
// line 0 of the second.
TEST_P(CardLine, InterruptsOnTheLinesVector) {
  settings.serial_cards[1].irq = GetParam().irq;
  Start();
  HookCom2(GetParam().vector, GetParam().irq);
  host.line().ArriveAt(0, "ab");
  machine->Pump();
  EXPECT_EQ(taken, "ab");
}

INSTANTIATE_TEST_SUITE_P(Lines, CardLine,
                         ::testing::Values(CardLineCase{"Irq2", 2, 0x0A}, CardLineCase{"Irq8", 8, 0x70}),
                         [](const ::testing::TestParamInfo<CardLineCase>& param) { return std::string(param.param.name); });

// A handler that ends the interrupt without taking the byte is called again and again, but
// a bounded number of times at each touch: the program still goes on.
TEST_F(HardwareInterruptTest, AHandlerThatLeavesItsRequestSlowsTheProgramWithoutStoppingIt) {
  Start();
  int calls = 0;
  machine->cpu.vectors.Set(0x0B, machine->cpu.vectors.PlaceRoutine([&] {
    ++calls;
    machine->Out(pic::kFirstCommandPort, pic::kNonSpecificEoi);
  }));
  machine->Out(kCom2 + reg::kInterruptEnable, reg::kIerReceivedData);
  machine->Out(kCom2 + reg::kModemControl, reg::kMcrOut2);
  host.line().ArriveAt(0, "x");
  machine->Out(pic::kFirstMaskPort, static_cast<std::uint8_t>(machine->In(pic::kFirstMaskPort) & ~0x08));
  machine->Pump();
  const int after_one_touch = calls;
  EXPECT_GT(after_one_touch, 1);
  machine->Pump();
  EXPECT_GT(calls, after_one_touch);
}

// Nobody hooked IRQ 3: the BIOS masks the line and ends the interrupt, so it stops asking.
TEST_F(HardwareInterruptTest, AnUnhookedLineIsMaskedByTheBios) {
  Start();
  machine->Out(kCom2 + reg::kInterruptEnable, reg::kIerReceivedData);
  machine->Out(kCom2 + reg::kModemControl, reg::kMcrOut2);
  machine->Out(pic::kFirstMaskPort, 0xF0);
  host.line().ArriveAt(0, "x");
  machine->Pump();
  EXPECT_EQ(machine->In(pic::kFirstMaskPort), 0xF8);
  EXPECT_EQ(machine->ports.controllers.First().InService(), 0);
}

TEST_F(HardwareInterruptTest, DosGetsAndSetsVectors) {
  Start();
  pc::Registers r;
  r.set_ah(pc::dos_function::kGetVector);
  r.set_al(0x0C);
  machine->Intr(pc::interrupt::kDos, r);
  EXPECT_EQ((pc::FarPointer{r.es, r.bx}), pc::BiosHandlerOf(0x0C));
  r = pc::Registers{};
  r.set_ah(pc::dos_function::kSetVector);
  r.set_al(0x0C);
  r.ds = 0x1234;
  r.dx = 0x5678;
  machine->Intr(pc::interrupt::kDos, r);
  EXPECT_EQ(machine->cpu.vectors.Get(0x0C), (pc::FarPointer{0x1234, 0x5678}));
}

TEST_F(HardwareInterruptTest, EveryPortAccessIsTraced) {
  Start();
  const std::uint64_t before = machine->ports.trace.Count();
  machine->Out(kCom2 + reg::kLineControl, 0x42);
  const std::uint8_t value = machine->In(kCom2 + reg::kLineControl);
  const std::uint8_t nothing = machine->In(0x300);
  EXPECT_EQ(value, 0x42);
  EXPECT_EQ(nothing, 0xFF);
  EXPECT_EQ(machine->ports.trace.Since(before),
            (std::vector<pc::PortAccess>{{kCom2 + reg::kLineControl, 0x42, true},
                                         {kCom2 + reg::kLineControl, 0x42, false},
                                         {0x300, 0xFF, false}}));
}

// The registers of a card found once at its base answer as IN and OUT at base + offset do:
// the same values, the same trace, the same interrupts taken at the same accesses, the same
// bytes on the line. Two machines on the same scripted line run one sequence of accesses, one
// by address and one through the registers found.
TEST(SerialRegistersFound, AnswerAsTheirAddresses) {
  struct Access {
    const char* name;
    std::uint16_t offset;
    bool write;
    std::uint8_t value;
  };
  const std::vector<Access> accesses = {
      {"read the receive buffer", reg::kReceiveBuffer, false, 0},
      {"read the identification", reg::kInterruptId, false, 0},
      {"FIFOs on at 14", reg::kFifoControl, true, reg::kFcrEnable | reg::kFcrTrigger14},
      {"received data on", reg::kInterruptEnable, true, reg::kIerReceivedData},
      {"OUT2 on", reg::kModemControl, true, reg::kMcrDtr | reg::kMcrRts | reg::kMcrOut2},
      {"modem status", reg::kModemStatus, false, 0},
      {"line status", reg::kLineStatus, false, 0},
      {"send a", reg::kTransmitHolding, true, 'a'},
      {"OUT2 off", reg::kModemControl, true, reg::kMcrDtr | reg::kMcrRts},
      {"line status with OUT2 off", reg::kLineStatus, false, 0},
      {"send b", reg::kTransmitHolding, true, 'b'},
      {"OUT2 on again", reg::kModemControl, true, reg::kMcrDtr | reg::kMcrRts | reg::kMcrOut2},
      {"transmitter interrupt on", reg::kInterruptEnable, true, reg::kIerReceivedData | reg::kIerTransmitterEmpty},
      {"identification of the transmitter", reg::kInterruptId, false, 0},
      {"modem status interrupt on", reg::kInterruptEnable, true, reg::kIerReceivedData | reg::kIerModemStatus},
      {"modem status again", reg::kModemStatus, false, 0},
      {"latch open", reg::kLineControl, true, reg::kLcrDivisorLatch | reg::kLcrEightBits},
      {"divisor low", reg::kDivisorLow, true, 3},
      {"latch closed", reg::kLineControl, true, reg::kLcrEightBits},
      {"read the receive buffer last", reg::kReceiveBuffer, false, 0},
  };
  struct Run {
    host::FakeHost host;
    std::unique_ptr<pc::Pc> machine;
    std::vector<std::uint8_t> values;
    std::vector<std::size_t> handler_runs;  // the access after which each interrupt ran
  };
  auto run = [&](bool found) {
    auto r = std::make_unique<Run>();
    r->host.AttachLine(true);
    r->host.line().ArriveAt(0, "hello, world: more than fourteen bytes");
    pc::PcSettings settings;
    r->machine = std::make_unique<pc::Pc>(r->host, settings);
    pc::Pc& machine = *r->machine;
    // a handler that leaves the request: it runs again and again, as the touches allow
    const pc::FarPointer handler =
        machine.cpu.vectors.PlaceRoutine([&machine, &runs = r->handler_runs, &values = r->values] {
          runs.push_back(values.size());
          machine.Out(pic::kFirstCommandPort, pic::kNonSpecificEoi);
        });
    machine.cpu.vectors.Set(0x0B, handler);
    machine.Out(pic::kFirstMaskPort, static_cast<std::uint8_t>(machine.In(pic::kFirstMaskPort) & ~0x08));
    const pc::SerialRegisters registers = machine.ports.SerialRegistersAt(kCom2);
    EXPECT_EQ(registers.uart, &machine.ports.SerialPort(2));
    for (const Access& access : accesses) {
      const auto port = static_cast<std::uint16_t>(kCom2 + access.offset);
      if (access.write) {
        found ? machine.Out(registers, access.offset, access.value) : machine.Out(port, access.value);
        r->values.push_back(access.value);
      } else {
        r->values.push_back(found ? machine.In(registers, access.offset) : machine.In(port));
      }
    }
    return r;
  };
  const auto by_address = run(false);
  const auto through_found = run(true);
  for (std::size_t n = 0; n < accesses.size(); ++n) {
    EXPECT_EQ(through_found->values[n], by_address->values[n]) << accesses[n].name;
  }
  EXPECT_FALSE(by_address->handler_runs.empty());
  EXPECT_EQ(through_found->handler_runs, by_address->handler_runs);
  EXPECT_EQ(through_found->machine->ports.trace.Recent(), by_address->machine->ports.trace.Recent());
  EXPECT_EQ(through_found->host.line().SentText(), by_address->host.line().SentText());
  EXPECT_EQ(through_found->host.line().SentText(), "ab");
}

// An address no card decodes has no registers there: an access through it is the plain one.
TEST(SerialRegistersFound, NoneWhereNoCardAnswers) {
  host::FakeHost host;
  pc::PcSettings settings;
  pc::Pc machine(host, settings);
  const pc::SerialRegisters none = machine.ports.SerialRegistersAt(0x300);
  EXPECT_EQ(none.uart, nullptr);
  EXPECT_EQ(machine.In(none, reg::kLineStatus), 0xFF);
  machine.Out(pc::SerialRegisters{nullptr, pic::kFirstCommandPort & ~7}, pic::kFirstMaskPort - pic::kFirstCommandPort, 0xF0);
  EXPECT_EQ(machine.In(pic::kFirstMaskPort), 0xF0);
}

// The first touch of a port whose line cannot be opened ends the program with the host's
// reason on the error line.
TEST_F(HardwareInterruptTest, APortWhoseLineCannotBeOpenedEndsTheProgram) {
  host.AttachLine(false);
  Start();
  const int code = pc::RunToEnd(*machine, [&] { machine->In(0x3F8 + reg::kLineStatus); });
  EXPECT_EQ(code, pc::runtime_error::kHardwareFailure);
  EXPECT_EQ(machine->runtime.ErrorLine(), "wallnote: run-time error 162 (hardware failure): no caller line behind COM1");
  EXPECT_EQ(host.OpenedPorts(), std::vector<int>{1});
}

// A signal that ended the host's wait for the line (a tcp: line waiting for its caller) ends
// the program as that signal, not as a failed port.
TEST_F(HardwareInterruptTest, ASignalDuringTheLinesOpeningEndsTheProgramAsTheSignal) {
  host.AttachLine(false);
  host.SignalAt(0, SIGTERM);
  Start();
  const int code = pc::RunToEnd(*machine, [&] { machine->In(0x3F8 + reg::kLineStatus); });
  EXPECT_EQ(code, 128 + SIGTERM);
  EXPECT_EQ(machine->runtime.ErrorLine(), "");
}

struct WiringCase {
  const char* name;
  std::vector<std::string> arguments;
  int com1_irq, com2_irq;
};
void PrintTo(const WiringCase& c, std::ostream* out) { *out << c.name; }

class SerialCardWiring : public ::testing::TestWithParam<WiringCase> {};

// The cards follow the line the command line gives the door, so the door hears its port.
TEST_P(SerialCardWiring, FollowsTheInterruptLineOfTheCommandLine) {
  pc::PcSettings s;
  s.arguments = GetParam().arguments;
  pc::ApplyEnvironmentSettings(s);
  EXPECT_EQ(s.serial_cards[0].irq, GetParam().com1_irq);
  EXPECT_EQ(s.serial_cards[1].irq, GetParam().com2_irq);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, SerialCardWiring,
                         ::testing::Values(WiringCase{"NoSecondWord", {"door.cfg"}, 4, 3},
                                           WiringCase{"LocalLogon", {"door.cfg", "/L"}, 4, 3},
                                           WiringCase{"StandardLine", {"door.cfg", "0"}, 4, 3},
                                           WiringCase{"Line5", {"door.cfg", "5"}, 5, 5},
                                           WiringCase{"Line10", {"door.cfg", "10", "IBBS"}, 10, 10},
                                           WiringCase{"OutOfRange", {"door.cfg", "16"}, 4, 3}),
                         [](const ::testing::TestParamInfo<WiringCase>& param) { return std::string(param.param.name); });

struct UartSettingCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::array<pc::UartKind, host::kComPorts> uarts;  // COM1-COM4
};
void PrintTo(const UartSettingCase& c, std::ostream* out) { *out << c.name; }

class SerialCardUart : public ::testing::TestWithParam<UartSettingCase> {};

// Each card carries the UART its WALLNOTE_UART<n> names, in any letter case; unset, or a word
// that names none, the 16550A.
TEST_P(SerialCardUart, CarriesTheUartItsSettingNames) {
  pc::PcSettings s;
  s.arguments = {"door.cfg"};
  s.environment = GetParam().environment;
  pc::ApplyEnvironmentSettings(s);
  for (int n = 0; n < host::kComPorts; ++n) {
    EXPECT_EQ(s.serial_cards[static_cast<std::size_t>(n)].uart, GetParam().uarts[static_cast<std::size_t>(n)])
        << "COM" << n + 1;
  }
}

constexpr pc::UartKind k8250 = pc::UartKind::k8250;
constexpr pc::UartKind k16450 = pc::UartKind::k16450;
constexpr pc::UartKind k16550A = pc::UartKind::k16550A;
INSTANTIATE_TEST_SUITE_P(
    Settings, SerialCardUart,
    ::testing::Values(UartSettingCase{"Unset", {}, {k16550A, k16550A, k16550A, k16550A}},
                      UartSettingCase{"Com2An8250", {{"WALLNOTE_UART2", "8250"}}, {k16550A, k8250, k16550A, k16550A}},
                      UartSettingCase{"EveryKindInAnyCase",
                                      {{"WALLNOTE_UART1", "16450"}, {"WALLNOTE_UART3", "16550a"}, {"WALLNOTE_UART4", "8250"}},
                                      {k16450, k16550A, k16550A, k8250}},
                      UartSettingCase{"NoSuchKindOrPort",
                                      {{"WALLNOTE_UART1", "16550"}, {"WALLNOTE_UART2", ""}, {"WALLNOTE_UART5", "8250"},
                                       {"WALLNOTE_UART", "8250"}, {"WALLNOTE_UART10", "8250"}},
                                      {k16550A, k16550A, k16550A, k16550A}}),
    [](const ::testing::TestParamInfo<UartSettingCase>& param) { return std::string(param.param.name); });

}  // namespace

TEST(SerialPortDecode, FindsEachCardAtItsEightAddressesAndNoneElsewhere) {
  for (unsigned port = 0; port <= 0xFFFF; ++port) {
    int expected = -1;
    for (int n = 0; n < host::kComPorts; ++n) {
      if ((port & ~7u) == pc::kSerialBaseAddresses[static_cast<std::size_t>(n)]) expected = n;
    }
    ASSERT_EQ(pc::PortBus::SerialPortAt(static_cast<std::uint16_t>(port)), expected) << "port " << port;
  }
}
