#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/base/error.h"
#include "core/base/message.h"
#include "core/base/platform_services.h"
#include "core/controller/gamepad_start.h"
#include "core/controller/shell_interfaces.h"
#include "core/emulator/emulator_command_line.h"
#include "core/emulator/save_state_line.h"
#include "core/places/start_wait.h"
#include "core/process/escaped_descendants.h"
#include "core/process/task.h"
#include "core/sizes/screen_size.h"

namespace quillfen {

// The platform services that the controller asks for what it needs, filled by name where the
// shell starts (AppServices{.preferences = …, .bundle = …}); those with a default may be left out.
struct AppServices {
  std::unique_ptr<Preferences> preferences;
  std::unique_ptr<Bundle> bundle;
  std::unique_ptr<UserFolders> userFolders;
  // Shared with the waiter threads of running emulators, which post to it.
  std::shared_ptr<MainQueue> mainQueue;
  // The emulator's environment, one NAME=VALUE entry each; absent, it gets the launcher's own.
  // A shell that changes its own environment for its toolkit passes the one it started with.
  std::optional<std::vector<std::string>> emulatorEnvironment = std::nullopt;
  // The texts in the user's language; absent, they are in English.
  std::shared_ptr<const Translator> translator = nullptr;
  // Where an emulator is looked for when the resources hold none; absent: only there.
  std::unique_ptr<InstalledPrograms> installedPrograms = nullptr;
  // The launcher's window class, which the emulator's window gets too; none when empty.
  std::string emulatorWindowClass = std::string();
  // Where the system's General MIDI SoundFont is installed, if anywhere (looked at on every
  // start); absent where the emulator's default MIDI device plays the music, as on macOS.
  std::optional<std::filesystem::path> soundFontLocation = std::nullopt;
  // What the emulators start and leave behind, which comes back to this process (Linux: it is a
  // child subreaper); null where nothing comes back, as on macOS.
  std::shared_ptr<EscapedDescendants> descendants = nullptr;
  // Where the connected gamepads are looked for, after each DOSBox-X start; null: a pad is never
  // bound.
  std::shared_ptr<GamepadScanner> gamepads = nullptr;
};

// The one controller: it starts, watches, stops and restarts the emulator and writes every status
// text. Everything here runs on the main thread; only the emulator's termination handler and the
// watcher of its output's lines run on threads of their own, and they only post to the main queue.
class AppDelegate : public std::enable_shared_from_this<AppDelegate> {
  struct PassKey {};

 public:
  // Sets the status text to "Starting <game>…" ("Starting Quillfen…"); the chooser stays empty
  // until the window is handed in. The shell owns `status` and `sizePopup` and keeps them while the
  // controller lives.
  static std::shared_ptr<AppDelegate> create(AppServices services, StatusLine& status,
                                             SizeChooser& sizePopup);
  AppDelegate(PassKey, AppServices services, StatusLine& status, SizeChooser& sizePopup);
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;
  // Waits for the emulators that were asked to end (finishStopping) and drops a start that waits.
  // A running emulator that nobody asked to end is left alone.
  ~AppDelegate();

  // The one start of the run: the game for `screen` (the window's, or before the window exists
  // the one that it is to be on), at the stored choice or with none the first size for it. Only
  // the first call starts; a later one does nothing. The program calls it before the window where
  // it knows the screen before its toolkit, so that the game does not wait for the toolkit; the
  // shell calls it, through applicationDidFinishLaunching, once the window is shown.
  void start(const LauncherScreen& screen);
  // Takes the shell's window, built around `status` and `sizePopup` with its controls wired to
  // the actions and not yet shown (the shell owns it and keeps it while the controller lives):
  // fills the chooser and shows the window. After a start, the window goes beside the game's and
  // leaves it the focus, with the start's notes and its size selected.
  void showWindow(WindowView& window);
  // Launching has finished (each shell calls it once its window is built): the window, then the
  // start for its screen, which is asked for only when nothing has started before the window.
  void applicationDidFinishLaunching(WindowView& window);
  // The quit policy: stops a running emulator and drops a start that waits, without waiting for
  // either, before the shell ends.
  void stopForQuit();
  // The macOS application's delegate: stopForQuit, and the answer that it may terminate.
  bool applicationShouldTerminateAfterLastWindowClosed();
  // Before the process exits: waits until every emulator that was asked to end has ended (each
  // is killed at the end of its grace period), and ends what they left behind.
  void finishStopping();

  // The three actions of the window's controls.
  void screenSizeChanged();
  void playGame();
  void stopGame();

  // The emulator process of the latest start while it runs and no later start waits for the
  // support folder: for a shell that waits for the game's window before it builds its own.
  std::optional<pid_t> gameProcessStarting() const;

  // The one that every text of the launcher, the window's included, is shown through.
  const Translator& translator() const;

 private:
  friend struct AppDelegateTestPeer;

  // The size that a start plays at: the chooser's row, and that row as this start plays it on
  // its screen (fullscreen's scaler for the screen).
  struct SizePick {
    std::size_t row = 0;
    ScreenSizeOption option;
  };
  // The window's screen once the window is there; else nothing known.
  LauncherScreen launcherScreen() const;
  // The saved choice, read afresh from the preferences: always 0 to 5. With nothing valid
  // stored, the largest windowed size that fits `screen`.
  std::int64_t selectedSizeIndex(const LauncherScreen& screen) const;
  // The saved choice on `screen`, as an engine plays it there (`dosboxX`: DOSBox-X).
  SizePick pickSize(const LauncherScreen& screen, bool dosboxX) const;
  // Where the game's window for windowed row `row` goes on `screen`, and the launcher's with it
  // when both are placed for the first time; absent where windows cannot be placed.
  std::optional<PixelPoint> placeTheWindows(std::size_t row, const LauncherScreen& screen);
  // The note's sentence about row `row` on `screen`: that its window does not fit, or nothing.
  void setSizeNote(std::size_t row, const LauncherScreen& screen);
  // Hand each note to the window, once it is there: the one place where it gets it.
  void showEngineNote();
  void showSizeNote();
  // Starts the emulator at the saved choice on `screen` and shows the outcome, with `unsaved`
  // (why the size choice that led to it could not be saved) when there is one. `takeOver`: the
  // player asked for it, so an emulator that another launcher plays on the folder is ended (and
  // that launcher told); otherwise the status says that the game runs there, and nothing starts.
  void startGame(const LauncherScreen& screen, std::optional<Error> unsaved, bool takeOver);
  Result<std::filesystem::path> writeConf(const ScreenSizeOption& option,
                                          std::optional<PixelPoint> windowPosition,
                                          std::optional<std::filesystem::path> soundFont,
                                          bool hideJoystick) const;
  // A start that has its configuration file and its engine and waits for the support folder.
  struct PendingStart {
    std::uint64_t startNumber = 0;
    SizePick size;
    std::filesystem::path configFile;
    std::filesystem::path executable;
    // The size choice that led to it and could not be saved, to be told with the outcome.
    std::optional<Error> unsaved;
    // Where DOSBox-X keeps its save states; absent for an engine that knows no such option.
    std::optional<std::filesystem::path> saveFolder = std::nullopt;
    // How the engine draws the game's picture.
    PictureSettings picture = {};
    // An emulator that another launcher plays is ended (the player asked to play here).
    bool takeOver = false;
    // Drive C has the support folder's drive-c over the game folder (DOSBox-X), where the player
    // may have written over the game's QLF.BAT or deleted it.
    bool overlaid = false;
    // The gamepad that the start binds in the mapper file, or why none is bound.
    std::optional<PadForStart> pad = std::nullopt;
    std::optional<Error> padProblem = std::nullopt;
  };
  // Takes the support folder's start lock and starts at once when nothing else runs there;
  // otherwise waits for it off the main thread (resumeStart).
  void beginStart(PendingStart start);
  // On the main thread, once the wait for start number `startNumber` has ended.
  void resumeStart(std::uint64_t startNumber, StartLock lock);
  // Starts the emulator under the start lock and shows the outcome.
  void finishStart(const PendingStart& start, StartLock lock);
  // Starts the emulator for `start` with the written configuration file: the outcome of a start.
  Result<std::unique_ptr<Task>> launchEmulator(const PendingStart& start);
  // Drops a start that waits, if any; answers whether there was one.
  bool cancelPendingStart();
  void showLaunchFailure(const Error& error);
  // Another launcher plays the game on the support folder: nothing was started.
  void showPlayedElsewhere();
  // The exit block, on the main thread, for the process of start number `startNumber`;
  // `takenOver`: another launcher ended it to play the game there.
  void processEnded(std::uint64_t startNumber, const ExitOutcome& outcome, bool takenOver);
  // On the main thread, for what the emulator of start number `startNumber` told of a save state
  // in `saveFolder`.
  void saveStateReported(std::uint64_t startNumber, const SaveStateReport& report,
                         const std::filesystem::path& saveFolder);
  // Asks the held process to end and lets go of it; its grace period follows it.
  void stopHeldProcess();
  // Sets the status text to `text` in the user's language.
  void show(const Message& text);
  // After a start: the pads looked for off the main thread, and what they mean for the running
  // game (padsFound, on the main thread).
  void lookForPads(const std::filesystem::path& supportFolder);
  void padsFound(const std::filesystem::path& supportFolder, std::vector<ConnectedPad> pads);
  // One item per row of sizeOptions, in order, then `row` selected (which runs no action).
  void fillSizeChooser(std::int64_t row);

  // The line about the engine of the last start, and the note's sentence about its size, in the
  // user's language; shown once the window is there.
  std::string engineNote_;
  std::string sizeNote_;
  // The row of the latest start, which the chooser shows once it is filled.
  std::optional<std::size_t> startedRow_;
  // The game window of the latest windowed start, where it was placed, and the work area that it
  // was placed in.
  struct PlacedGameWindow {
    PixelRect window;
    PixelRect workArea;
  };
  std::optional<PlacedGameWindow> gameWindow_;
  // Both windows have been placed once; from then on the launcher stays where the player keeps it.
  bool windowsPlaced_ = false;

  // The shell's window, once handed in; the shell keeps it.
  WindowView* window_ = nullptr;
  std::unique_ptr<Task> process_;
  // Set once nothing of the emulator that `process_` runs is left, after its end.
  std::shared_ptr<std::atomic<bool>> processGone_;
  // The log of the emulator that `process_` runs, when one could be made: its first name and the
  // file, which later starts (of other launchers too) move down the kept names.
  struct ProcessLog {
    std::filesystem::path path;
    dev_t device = 0;
    ino_t inode = 0;
  };
  std::optional<ProcessLog> processLog_;
  // Why the emulator that `process_` runs has no log, when its folder was refused or could not be
  // made; a failure then says so.
  std::optional<Error> logFailure_;
  // Emulators that were asked to end and may not have yet; forgotten once they have.
  struct StoppingEmulator {
    std::unique_ptr<Task> task;
    std::shared_ptr<std::atomic<bool>> gone;
  };
  std::vector<StoppingEmulator> stopping_;
  StatusLine& status_;
  SizeChooser& sizePopup_;

  AppServices services_;
  // Counts the starts attempted, so that the end of a process that a later start replaced is
  // told apart from the end of the latest one.
  std::uint64_t startCount_ = 0;
  // The start that waits for the support folder, and the waits (the latest last; the others are
  // cancelled and end soon).
  std::optional<PendingStart> pending_;
  std::vector<std::unique_ptr<StartWait>> waits_;
  // The status shows the player's own size choice, made since the last start: the end of an
  // emulator that was asked to end does not replace it.
  bool choiceShown_ = false;
  // The status text shown last, and the running emulator's start's, which a note may follow.
  std::string shownText_;
  std::string runningText_;
  // The pads of the latest look in this run; before the first, the mapper file's last pad is
  // taken. The pad that the running emulator's start bound.
  std::optional<std::vector<ConnectedPad>> lastLook_;
  std::optional<PadForStart> boundPad_;
  std::optional<Error> padProblem_;
  std::unique_ptr<GamepadLook> look_;
};

}  // namespace quillfen
