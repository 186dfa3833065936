#include "platform/linux/glib_main_queue.h"

#include <glib.h>

#include <memory>

namespace quillfen::linux_platform {

namespace {

using Block = std::function<void()>;

// Runs on the main thread, from the main loop.
gboolean runBlock(gpointer data) {
  (*static_cast<Block*>(data))();
  return G_SOURCE_REMOVE;
}

void destroyBlock(gpointer data) {
  std::unique_ptr<Block>(static_cast<Block*>(data));
}

}  // namespace

void GlibMainQueue::post(std::function<void()> block) {
  auto owned = std::make_unique<Block>(std::move(block));
  // GLib owns the block from here and frees it with destroyBlock.
  g_idle_add_full(G_PRIORITY_DEFAULT, runBlock, owned.release(), destroyBlock);
}

}  // namespace quillfen::linux_platform
