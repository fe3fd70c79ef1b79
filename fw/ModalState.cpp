/*
 * A global counter makes IsModalOpen true while any ModalScope lives; scopes can nest.
 */
#include "fw/ModalState.h"

namespace steprig {

namespace {

int g_nModalDepth = 0;

} // namespace

ModalScope::ModalScope() {
    ++g_nModalDepth;
}

ModalScope::~ModalScope() {
    --g_nModalDepth;
}

bool IsModalOpen() {
    return g_nModalDepth > 0;
}

} // namespace steprig
