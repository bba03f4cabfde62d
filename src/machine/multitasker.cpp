#include "machine/multitasker.h"

namespace machine {

namespace {

// The kinds, in the order they are tried; the number is what start-up keeps.
constexpr std::int16_t kNone = 0;
constexpr std::int16_t kDesqview = 1;
constexpr std::int16_t kWindowsEnhanced = 2;
constexpr std::int16_t kOs2Version20 = 3;
constexpr std::int16_t kOs2Version21 = 4;

// Software interrupt vectors.
constexpr std::uint8_t kSystemServicesInt = 0x15;  // DESQview's API
constexpr std::uint8_t kDosInt = 0x21;
constexpr std::uint8_t kMultiplexInt = 0x2F;

// DOS functions (AH).
constexpr std::uint8_t kDosSetDate = 0x2B;
constexpr std::uint8_t kDosGetVersion = 0x30;

// DESQview answers a set-date call with this impossible date ("DESQ") instead of refusing it.
constexpr std::uint8_t kDesqviewProbeAl = 0x01;
constexpr std::uint16_t kDesqviewProbeCx = 0x4445;
constexpr std::uint16_t kDesqviewProbeDx = 0x5351;
constexpr std::uint8_t kDateRefused = 0xFF;

// DESQview's time-slice release: begin critical, pause, end critical.
constexpr std::uint16_t kDesqviewBeginCritical = 0x101A;
constexpr std::uint16_t kDesqviewPause = 0x1000;
constexpr std::uint16_t kDesqviewEndCritical = 0x1025;

// INT 2Fh: Windows enhanced-mode check, and the idle call that Windows and OS/2 DOS sessions take.
constexpr std::uint16_t kWindowsEnhancedCheck = 0x1600;
constexpr std::uint16_t kReleaseCurrentTimeSlice = 0x1680;

// OS/2 DOS sessions report major version 20 (2.0) or more; 2.1 and later a minor of 10 or more.
constexpr std::uint8_t kOs2MinimumMajor = 20;
constexpr std::uint8_t kOs2Version21Minor = 10;

bool DesqviewPresent(pc::Pc& pc) {
  pc::Registers r;
  r.set_ah(kDosSetDate);
  r.set_al(kDesqviewProbeAl);
  r.cx = kDesqviewProbeCx;
  r.dx = kDesqviewProbeDx;
  pc.Intr(kDosInt, r);
  return r.al() != kDateRefused;
}

// The answers to INT 2Fh AX=1600h that mean no Windows enhanced mode is running.
bool WindowsEnhancedPresent(pc::Pc& pc) {
  pc::Registers r;
  r.ax = kWindowsEnhancedCheck;
  pc.Intr(kMultiplexInt, r);
  switch (r.al()) {
    case 0x00:
    case 0x01:
    case 0x02:
    case 0x80:
      return false;
    default:
      return true;
  }
}

// OS/2 2.0, OS/2 2.1 or later, or none, from the DOS version that the session reports.
std::int16_t Os2Kind(pc::Pc& pc) {
  pc::Registers r;
  r.set_ah(kDosGetVersion);
  pc.Intr(kDosInt, r);
  const std::uint8_t major = r.al();
  const std::uint8_t minor = r.ah();
  if (major < kOs2MinimumMajor) return kNone;
  return minor < kOs2Version21Minor ? kOs2Version20 : kOs2Version21;
}

void CallSystemServices(pc::Pc& pc, std::uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  pc.Intr(kSystemServicesInt, r);
}

}  // namespace

std::int16_t DetectMultitasker(pc::Pc& pc) {
  if (DesqviewPresent(pc)) return kDesqview;
  if (WindowsEnhancedPresent(pc)) return kWindowsEnhanced;
  return Os2Kind(pc);
}

void ReleaseTimeSlice(pc::Pc& pc, std::int16_t kind) {
  switch (kind) {
    case kDesqview:
      CallSystemServices(pc, kDesqviewBeginCritical);
      CallSystemServices(pc, kDesqviewPause);
      CallSystemServices(pc, kDesqviewEndCritical);
      break;
    case kWindowsEnhanced:
    case kOs2Version20: {
      pc::Registers r;
      r.ax = kReleaseCurrentTimeSlice;
      pc.Intr(kMultiplexInt, r);
      break;
    }
    case kOs2Version21:
      // HLT with the idle-request bytes; the stand-in keeps DX as it was
      pc.HaltIdle();
      break;
    default:
      break;  // no multitasker: nothing to give back
  }
}

}  // namespace machine
