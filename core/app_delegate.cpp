#include "core/app_delegate.h"

#include <string>

#include "core/emulator_command_line.h"
#include "core/emulator_config.h"
#include "core/emulator_environment.h"
#include "core/emulator_failure.h"
#include "core/emulator_lock.h"
#include "core/locations.h"

namespace quillfen {

std::shared_ptr<AppDelegate> AppDelegate::create(AppServices services,
                                                 std::unique_ptr<StatusLine> status,
                                                 std::unique_ptr<SizeChooser> sizePopup) {
  return std::make_shared<AppDelegate>(PassKey{}, std::move(services), std::move(status),
                                       std::move(sizePopup));
}

AppDelegate::AppDelegate(PassKey, AppServices services, std::unique_ptr<StatusLine> status,
                         std::unique_ptr<SizeChooser> sizePopup)
    : status_(std::move(status)), sizePopup_(std::move(sizePopup)), services_(std::move(services)) {
  show(Message("Starting Quillfen\u2026"));
}

AppDelegate::~AppDelegate() {
  window_.reset();
  process_.reset();
  finishStopping();
  status_.reset();
  sizePopup_.reset();
}

const Translator& AppDelegate::translator() const {
  return services_.translator ? *services_.translator : untranslated();
}

void AppDelegate::show(const Message& text) {
  status_->setText(text.in(translator()));
}

void AppDelegate::finishStopping() {
  // Each one gets SIGKILL at the end of its grace period, so this ends soon after it.
  for (const auto& task : stopping_) {
    task->waitUntilEnded(kTerminationGrace + std::chrono::seconds(1));
  }
  stopping_.clear();
}

void AppDelegate::playBeforeTheWindow(PixelPoint origin, PixelSize workArea) {
  if (window_ || earlyRow_) {
    return;
  }
  earlyScreen_ = Screen{origin, workArea};
  earlyRow_ = selectedSizeIndex();
  playGame();
}

void AppDelegate::applicationDidFinishLaunching(WindowBuilder& builder) {
  window_ = builder.buildWindow(*this);
  earlyScreen_.reset();
  if (earlyRow_) {
    // The game's window, which may be there already, keeps the keyboard; the chooser shows the
    // size that runs.
    window_->showWithoutFocus();
    sizePopup_->selectItem(*earlyRow_);
    return;
  }
  window_->show();
  // Only a shown window is on a screen: with nothing stored, the first size depends on it.
  sizePopup_->selectItem(selectedSizeIndex());
  playGame();
}

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
  stopHeldProcess();
  return true;
}

const std::array<ScreenSizeOption, kSizeOptionCount>& AppDelegate::sizeOptions() {
  return quillfen::sizeOptions();
}

std::int64_t AppDelegate::selectedSizeIndex() const {
  if (!window_ && earlyScreen_) {
    return quillfen::selectedSizeIndex(*services_.preferences, earlyScreen_->workArea);
  }
  return quillfen::selectedSizeIndex(*services_.preferences,
                                     window_ ? window_->workArea() : std::nullopt);
}

Result<std::filesystem::path> AppDelegate::writeConf(
    const ScreenSizeOption& option, std::optional<PixelPoint> windowPosition) const {
  return quillfen::writeConf(option, *services_.bundle, *services_.userFolders, windowPosition);
}

std::optional<PixelPoint> AppDelegate::emulatorWindowPlace(std::int64_t row) const {
  if (sizeOptions()[static_cast<std::size_t>(row)].fullscreen) {
    return std::nullopt;
  }
  if (!window_ && earlyScreen_) {
    return emulatorWindowPosition(row, earlyScreen_->origin, earlyScreen_->workArea);
  }
  if (!window_) {
    return std::nullopt;
  }
  const auto origin = window_->workAreaOrigin();
  const auto area = window_->workArea();
  if (!origin || !area) {
    return std::nullopt;
  }
  return emulatorWindowPosition(row, *origin, *area);
}

void AppDelegate::stopHeldProcess() {
  std::erase_if(stopping_, [](const auto& task) { return !task->isRunning(); });
  if (process_ && process_->isRunning()) {
    process_->terminate();
    stopping_.push_back(std::move(process_));
  }
  process_.reset();
}

void AppDelegate::playGame() {
  const std::uint64_t startNumber = ++startCount_;
  stopHeldProcess();

  const std::int64_t index = selectedSizeIndex();
  const ScreenSizeOption& row = sizeOptions()[static_cast<std::size_t>(index)];
  const auto fail = [this](const Error& error) {
    // TRANSLATORS: {reason} is one of the launcher's error texts, or a system error.
    show(Message("Launch failed: {reason}").with("reason", describe(error, translator())));
  };

  const auto configFile = writeConf(row, emulatorWindowPlace(index));
  if (!configFile) {
    return fail(configFile.error());
  }
  auto task = launchEmulator(row, configFile.value(), startNumber);
  if (!task) {
    return fail(task.error());
  }
  process_ = std::move(task).value();
  const std::string size = row.statusTitle();
  // TRANSLATORS: {size} is a size title such as "2× — 1280 × 960" or "fullscreen (desktop)".
  show(Message("Running at {size} \u2014 play in the game window.").with("size", size));
}

Result<std::unique_ptr<Task>> AppDelegate::launchEmulator(const ScreenSizeOption& row,
                                                          const std::filesystem::path& configFile,
                                                          std::uint64_t startNumber) {
  const auto executable = dosboxBinary(*services_.bundle);
  if (!executable) {
    return executable.error();
  }

  // Never two emulators on one drive C: one that a launcher left behind is ended first. This
  // launcher's own, asked to end a moment ago, ends within its grace period.
  const std::filesystem::path supportFolder = configFile.parent_path();
  std::vector<pid_t> own;
  for (const auto& task : stopping_) {
    own.push_back(task->processIdentifier());
  }
  endLeftoverEmulators(supportFolder, own, kTerminationGrace);
  auto created = EmulatorLock::create(supportFolder);
  if (!created) {
    return created.error();
  }
  EmulatorLock lock = std::move(created).value();

  auto task = std::make_unique<Task>();
  task->setExecutable(executable.value());
  task->setArguments(emulatorArguments(row, configFile));
  task->setEnvironment(emulatorEnvironment(
      services_.emulatorEnvironment ? *services_.emulatorEnvironment : processEnvironment(), row,
      services_.emulatorWindowClass));
  task->setInheritedDescriptor(lock.descriptor());
  // Runs on the task's waiter thread: touches nothing of the controller, only posts.
  task->setTerminationHandler([queue = services_.mainQueue, controller = weak_from_this(),
                               startNumber](const ExitOutcome& outcome) {
    queue->post([controller, startNumber, outcome] {
      if (const auto self = controller.lock()) {
        self->processEnded(startNumber, outcome);
      }
    });
  });
  if (auto launched = task->launch(); !launched) {
    lock.abandon();
    return launched.error();
  }
  lock.started(task->processIdentifier());
  return task;
}

void AppDelegate::processEnded(std::uint64_t startNumber, const ExitOutcome& outcome) {
  // A later start has replaced this process: its end must neither overwrite that start's status
  // text nor forget the process that the start holds now.
  if (startNumber != startCount_) {
    return;
  }
  // An emulator that was asked to end ended as asked, whatever its status; one that ended by
  // itself with a failure says why.
  if (outcome.requested || !outcome.failed()) {
    show(Message("DOSBox stopped. Click Play to launch again."));
  } else {
    show(emulatorFailureText(outcome));
  }
  process_.reset();
}

void fillSizeChooser(AppDelegate& controller) {
  for (const auto& row : AppDelegate::sizeOptions()) {
    controller.sizePopup().addItem(row.title);
  }
  controller.sizePopup().selectItem(controller.selectedSizeIndex());
}

void AppDelegate::stopGame() {
  stopHeldProcess();
}

void AppDelegate::screenSizeChanged() {
  const auto saved = storeSelectedSizeIndex(*services_.preferences, sizePopup_->selectedIndex());
  if (!saved) {
    return;
  }
  // Held for this run even when the save failed; then the status says so, with the reason.
  const std::string label =
      sizeOptions()[static_cast<std::size_t>(selectedSizeIndex())].statusTitle();
  if (process_ && process_->isRunning()) {
    show(Message("Applying {size} \u2014 restarting DOSBox\u2026").with("size", label));
    playGame();
    if (!*saved && process_) {
      show(Message("Running at {size} \u2014 play in the game window. The size could not be "
                   "saved: {reason}.")
               .with("size", label)
               .with("reason", describe(saved->error(), translator())));
    }
  } else if (!*saved) {
    show(Message("Screen size set to {size} for this run; it could not be saved: {reason}. "
                 "Click Play when ready.")
             .with("size", label)
             .with("reason", describe(saved->error(), translator())));
  } else {
    show(Message("Screen size set to {size}. Click Play when ready.").with("size", label));
  }
}

}  // namespace quillfen
