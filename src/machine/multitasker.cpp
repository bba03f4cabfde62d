#include "machine/multitasker.h"

#include "pc/pc.h"

namespace machine {

namespace {

// OS/2 DOS sessions report major version 20 (2.0) or more; 2.1 and later a minor of 10 or more.
constexpr std::uint8_t kOs2MinimumMajor = 20;
constexpr std::uint8_t kOs2Version21Minor = 10;

bool DesqviewPresent(pc::Pc& pc) {
  pc::Registers r;
  r.set_ah(pc::dos_function::kSetDate);
  r.set_al(pc::kDesqviewProbeAl);
  r.cx = pc::kDesqviewProbeCx;
  r.dx = pc::kDesqviewProbeDx;
  pc.Intr(pc::interrupt::kDos, r);
  return r.al() != pc::kDateRefused;
}

// The answers to INT 2Fh AX=1600h that mean no Windows enhanced mode is running.
bool WindowsEnhancedPresent(pc::Pc& pc) {
  pc::Registers r;
  r.ax = pc::multiplex_function::kWindowsEnhancedCheck;
  pc.Intr(pc::interrupt::kMultiplex, r);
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
MultitaskerKind Os2Kind(pc::Pc& pc) {
  pc::Registers r;
  r.set_ah(pc::dos_function::kGetVersion);
  pc.Intr(pc::interrupt::kDos, r);
  const std::uint8_t major = r.al();
  const std::uint8_t minor = r.ah();
  if (major < kOs2MinimumMajor) return MultitaskerKind::kNone;
  return minor < kOs2Version21Minor ? MultitaskerKind::kOs2Version20 : MultitaskerKind::kOs2Version21;
}

void CallSystemServices(pc::Pc& pc, std::uint16_t ax) {
  pc::Registers r;
  r.ax = ax;
  pc.Intr(pc::interrupt::kSystemServices, r);
}

}  // namespace

MultitaskerKind DetectMultitasker(pc::Pc& pc) {
  if (DesqviewPresent(pc)) return MultitaskerKind::kDesqview;
  if (WindowsEnhancedPresent(pc)) return MultitaskerKind::kWindowsEnhanced;
  return Os2Kind(pc);
}

void ReleaseTimeSlice(pc::Pc& pc, MultitaskerKind kind) {
  switch (kind) {
    case MultitaskerKind::kDesqview:
      CallSystemServices(pc, pc::desqview_function::kBeginCritical);
      CallSystemServices(pc, pc::desqview_function::kPause);
      CallSystemServices(pc, pc::desqview_function::kEndCritical);
      break;
    case MultitaskerKind::kWindowsEnhanced:
    case MultitaskerKind::kOs2Version20: {
      pc::Registers r;
      r.ax = pc::multiplex_function::kReleaseTimeSlice;
      pc.Intr(pc::interrupt::kMultiplex, r);
      break;
    }
    case MultitaskerKind::kOs2Version21:
      // HLT with the idle-request bytes; the stand-in keeps DX as it was
      pc.HaltIdle();
      break;
    case MultitaskerKind::kNone:
      break;
  }
}

}  // namespace machine
