#pragma once
// In the browser the save lives in memory and the browser's persistent
// storage (IndexedDB) holds the copy that outlives the page; the page
// mounts it before the game starts (web/pre.js). This asks for the copy to
// be brought up to date: after every explicit save and at the end of a frame
// that wrote. A copy already under way is followed by one more, so the last
// write is never left out. Returns at once; on the desktop it does nothing.
namespace engine {

void sync_browser_storage();

} // namespace engine
