#pragma once
// The words modules and the core exchange: ids, status codes and message ids.
#include <cstdint>
#include <list>

// One message of the core's pending list and of a module's ring. The two
// parameters may carry pointers inside the process, hence uintptr_t.
struct ModuleMessage {
  uint32_t target = 0;  // module id; 0 is the core itself
  uint32_t message = 0;
  uintptr_t wparam = 0;
  uintptr_t lparam = 0;
};

using PendingList = std::list<ModuleMessage>;
using ModuleId = uint32_t;

inline constexpr ModuleId kCoreModuleId = 0;
inline constexpr ModuleId kResourceModuleId = 1001;
inline constexpr ModuleId kObjectModuleId = 1002;
inline constexpr ModuleId kPaintModuleId = 1003;
inline constexpr ModuleId kMusicModuleId = 1004;
inline constexpr ModuleId kInputModuleId = 1005;
// Where error reports go. No module has this id, so a send to it answers
// false and the sender's own fallback runs.
inline constexpr ModuleId kErrorSinkId = 1010;

// Status codes of GameCore::LoadModule / UnloadModule. QUILLMOSS_RETURN_OK is
// also what EngineModule::OnMessage answers for a handled message.
inline constexpr int32_t QUILLMOSS_RETURN_OK = 10000;
inline constexpr int32_t QUILLMOSS_RETURN_MODULE_CRASH = -99999;
inline constexpr int32_t QUILLMOSS_RETURN_MODULE_NOT_FOUND = -99998;
inline constexpr int32_t QUILLMOSS_RETURN_MODULE_INITIAL_FAILD = -99997;

// Module message ids. The comment says target: wparam (lparam when used).
namespace module_msg {
// Error reports, to kErrorSinkId.
inline constexpr uint32_t kModuleFault = 1002;        // pointer to the module id, or an error text
inline constexpr uint32_t kModuleDuplicate = 1003;    // pointer to the module id
inline constexpr uint32_t kModuleInitialFailed = 1004;  // pointer to the module id
inline constexpr uint32_t kRingOverflow = 1005;       // the module id itself (a value)
inline constexpr uint32_t kBadColourDepth = 1006;     // 0
// Core commands, to kCoreModuleId.
inline constexpr uint32_t kEnableModule = 1008;   // pointer to a module id
inline constexpr uint32_t kDisableModule = 1009;  // pointer to a module id
inline constexpr uint32_t kLoadModule = 1010;     // EngineModule pointer (loaded disabled, guarded)
inline constexpr uint32_t kUnloadModule = 1011;   // pointer to a module id
// ObjectModule.
inline constexpr uint32_t kRemoveObject = 1015;       // GameObject pointer (compared, never followed); its id
inline constexpr uint32_t kQueuedEvent = 1016;        // pool copy of an EngineEvent
inline constexpr uint32_t kSendEvent = 1017;          // EngineEvent pointer
inline constexpr uint32_t kPostEvent = 1018;          // EngineEvent pointer
inline constexpr uint32_t kDeliverHeapEvent = 1019;   // heap EngineEvent; release function or 0
inline constexpr uint32_t kDeliverInputEvent = 1020;  // EngineEvent pointer
inline constexpr uint32_t kObjectChanged = 1021;      // GameObject pointer
inline constexpr uint32_t kNoEffect = 1022;
inline constexpr uint32_t kAddAction = 1023;          // TimedAction pointer
inline constexpr uint32_t kBeginGroup = 1024;         // ActionGroup pointer
inline constexpr uint32_t kNextGroup = 1025;          // ActionGroup pointer
inline constexpr uint32_t kEndGroup = 1026;
inline constexpr uint32_t kCancelAction = 1027;       // low 32 bits of an action id
inline constexpr uint32_t kCancelGroup = 1028;        // ActionGroupId
inline constexpr uint32_t kCancelObjectActions = 1029;  // object id
inline constexpr uint32_t kRedrawAll = 1030;
// PaintModule.
inline constexpr uint32_t kRender = 1033;     // RenderList pointer (ownership passes)
inline constexpr uint32_t kPresent = 1034;
inline constexpr uint32_t kFreeImage = 1035;  // ImageData record
// ResourceModule.
inline constexpr uint32_t kLoadFile = 1038;       // file path
inline constexpr uint32_t kScanFolder = 1039;     // folder
inline constexpr uint32_t kLoadPack = 1040;       // pack path
inline constexpr uint32_t kLoadPackImage = 1041;  // pack path
// InputModule.
inline constexpr uint32_t kInputDelivered = 1044;  // EngineEvent pointer
inline constexpr uint32_t kInputOn = 1045;
inline constexpr uint32_t kInputOff = 1046;
}  // namespace module_msg
