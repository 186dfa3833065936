#include "core/app_delegate.h"

#include <string>

#include "core/emulator_command_line.h"
#include "core/emulator_config.h"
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
  status_->setText("Starting Quillfen\u2026");
}

AppDelegate::~AppDelegate() {
  window_.reset();
  process_.reset();
  status_.reset();
  sizePopup_.reset();
}

void AppDelegate::applicationDidFinishLaunching(WindowBuilder& builder) {
  window_ = builder.buildWindow(*this);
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
  return quillfen::selectedSizeIndex(*services_.preferences,
                                     window_ ? window_->workArea() : std::nullopt);
}

Result<std::filesystem::path> AppDelegate::writeConf(const ScreenSizeOption& option) const {
  return quillfen::writeConf(option, *services_.bundle, *services_.userFolders);
}

void AppDelegate::stopHeldProcess() {
  if (process_ && process_->isRunning()) {
    process_->terminate();
  }
  process_.reset();
}

void AppDelegate::playGame() {
  const std::uint64_t startNumber = ++startCount_;
  stopHeldProcess();

  const ScreenSizeOption& row = sizeOptions()[static_cast<std::size_t>(selectedSizeIndex())];
  const auto fail = [this](const Error& error) {
    status_->setText("Launch failed: " + error.description);
  };

  const auto configFile = writeConf(row);
  if (!configFile) {
    return fail(configFile.error());
  }
  const auto executable = dosboxBinary(*services_.bundle);
  if (!executable) {
    return fail(executable.error());
  }

  auto task = std::make_unique<Task>();
  task->setExecutable(executable.value());
  task->setArguments(emulatorArguments(row, configFile.value()));
  if (services_.emulatorEnvironment) {
    task->setEnvironment(*services_.emulatorEnvironment);
  }
  // Runs on the task's waiter thread: touches nothing of the controller, only posts.
  task->setTerminationHandler(
      [queue = services_.mainQueue, controller = weak_from_this(), startNumber] {
        queue->post([controller, startNumber] {
          if (const auto self = controller.lock()) {
            self->processEnded(startNumber);
          }
        });
      });
  if (auto launched = task->launch(); !launched) {
    return fail(launched.error());
  }

  process_ = std::move(task);
  status_->setText("Running at " + row.statusTitle() + " \u2014 play in the game window.");
}

void AppDelegate::processEnded(std::uint64_t startNumber) {
  // A later start has replaced this process: its end must neither overwrite that start's status
  // text nor forget the process that the start holds now.
  if (startNumber != startCount_) {
    return;
  }
  status_->setText("DOSBox stopped. Click Play to launch again.");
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
  if (!storeSelectedSizeIndex(*services_.preferences, sizePopup_->selectedIndex())) {
    return;
  }
  const std::string label =
      sizeOptions()[static_cast<std::size_t>(selectedSizeIndex())].statusTitle();
  if (process_ && process_->isRunning()) {
    status_->setText("Applying " + label + " \u2014 restarting DOSBox\u2026");
    playGame();
  } else {
    status_->setText("Screen size set to " + label + ". Click Play when ready.");
  }
}

}  // namespace quillfen
