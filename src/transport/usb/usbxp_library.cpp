/*
 * Loads the vendor library by file name and fills a table of its entry points, handed out only
 * when every lookup succeeded. Callers therefore test one pointer for null instead of twelve.
 */
#include "transport/usb/usbxp_library.h"

namespace sd::usbxp {
namespace {

// Proc is deduced from the field passed in, so one template fills both the typed pointers and the
// void* ones. A failed lookup stores null and returns false.
template <typename Proc>
bool Bind(const platform::DynamicLibrary& library, const char* name, Proc& proc) {
  void* address = library.symbol(name);
  // Object and function pointers share one representation on the platforms we build for.
  proc = reinterpret_cast<Proc>(address);
  return address != nullptr;
}

}  // namespace

std::shared_ptr<const TUSBXpLibrary> TUSBXpLibrary::Load(const std::string& FileName) {
  auto lib = std::make_shared<TUSBXpLibrary>();
  if (!lib->Library.open(FileName)) return nullptr;
  const platform::DynamicLibrary& l = lib->Library;
  bool all = true;
  // &= does not short-circuit: each name is looked up even after a miss, and one miss keeps all
  // false.
  all &= Bind(l, "SI_GetNumDevices", lib->DLLGetNumDevices);
  all &= Bind(l, "SI_GetProductString", lib->DLLGetProductString);
  all &= Bind(l, "SI_Open", lib->DLLOpen);
  all &= Bind(l, "SI_Close", lib->DLLClose);
  all &= Bind(l, "SI_Read", lib->DLLRead);
  all &= Bind(l, "SI_Write", lib->DLLWrite);
  all &= Bind(l, "SI_SetTimeouts", lib->DLLSetTimeouts);
  all &= Bind(l, "SI_CheckRXQueue", lib->DLLCheckRXQueue);
  all &= Bind(l, "SI_SetBaudRate", lib->DLLSetBaudRate);
  all &= Bind(l, "SI_SetLineControl", lib->DLLSetLineControl);
  all &= Bind(l, "SI_SetFlowControl", lib->DLLSetFlowControl);
  all &= Bind(l, "SI_FlushBuffers", lib->DLLFlushBuffers);
  if (!all) return nullptr;  // the library is released with `lib`
  return lib;
}

}  // namespace sd::usbxp
