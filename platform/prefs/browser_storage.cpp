#include "platform/prefs/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's own copy routine (web/pre.js): it coalesces requests while a
// copy runs and counts the copies done, which the browser test waits on.
EM_JS(void, fps_sync_browser_storage, (), {
    if (Module.fpsSyncStorage) Module.fpsSyncStorage();
});
#endif

namespace engine {

void sync_browser_storage() {
#ifdef __EMSCRIPTEN__
    fps_sync_browser_storage();
#endif
}

} // namespace engine
