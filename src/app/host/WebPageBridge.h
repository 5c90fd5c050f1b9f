#pragma once
// What the web page around the game needs to hear from a running game, and what the page tells
// it beyond pointer and keys (web build; web/page.js is the other side):
//  - the phone's back gesture is the game's back key (Module._rg_web_back());
//  - a game in play keeps the screen awake; a phone turned to landscape pauses it and shows a
//    hint in the game's language;
//  - the player's "yes" to the quit question leaves the page (back in the browser's history);
//  - the verified board's kept ticket is stored with the prefs.
class GameRuntime;
class Host;

namespace rg::web {

// After each step of the page's host; `played` is the game played, null while one is watched.
void AfterGameFrame(GameRuntime* played);

// True once the player chose to quit: the page has been asked (once) to go back in its history,
// or, with nowhere to go back to, to load itself again at the menu. The caller steps no more.
bool LeavePageWhenEnded(const Host& host);

// A music track arrived after the scene was built: a scene with no music yet starts playing it.
void StartMusicWhenSilent(GameRuntime& runtime);

}  // namespace rg::web
