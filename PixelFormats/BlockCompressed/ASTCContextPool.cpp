/*
 * Recycles codec contexts through atomic slots in which null means free; a context belongs to one
 * slot or one lease at a time, and each handover is a single atomic operation.
 */
#include "PixelFormats/BlockCompressed/ASTCContextPool.h"

#include <astcenc.h>

#include <new>

namespace Tolk {

ASTCContextPool::Lease::~Lease() {
    if (m_context != nullptr) m_pool->Release(m_context);
}

ASTCContextPool::ASTCContextPool(unsigned blockWidth, unsigned blockHeight) noexcept
    : m_blockWidth(blockWidth), m_blockHeight(blockHeight) {}

ASTCContextPool::~ASTCContextPool() {
    // Reaches idle contexts only, so every lease must end before its pool does.
    for (std::atomic<astcenc_context*>& slot : m_idle) {
        if (astcenc_context* context = slot.exchange(nullptr)) astcenc_context_free(context);
    }
}

ASTCContextPool::Lease ASTCContextPool::Acquire() {
    for (std::atomic<astcenc_context*>& slot : m_idle) {
        // Acquire order pairs with the release order in Release, making the previous holder's
        // writes to the context visible here.
        if (astcenc_context* context = slot.exchange(nullptr, std::memory_order_acquire)) return Lease(*this, context);
    }
    return Lease(*this, CreateContext());
}

astcenc_context* ASTCContextPool::CreateContext() const {
    // The quality preset only steers compression, which these contexts never do.
    astcenc_config config{};
    astcenc_context* context = nullptr;
    if (astcenc_config_init(ASTCENC_PRF_HDR, m_blockWidth, m_blockHeight, 1, ASTCENC_PRE_FASTEST,
                            ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
        astcenc_context_alloc(&config, 1, &context) != ASTCENC_SUCCESS || context == nullptr)
        throw std::bad_alloc();
    return context;
}

void ASTCContextPool::Release(astcenc_context* context) noexcept {
    for (std::atomic<astcenc_context*>& slot : m_idle) {
        // Set anew for each slot: a failed exchange overwrites it with the occupant, which the
        // next comparison would then expect.
        astcenc_context* empty = nullptr;
        if (slot.compare_exchange_strong(empty, context, std::memory_order_release, std::memory_order_relaxed)) return;
    }
    astcenc_context_free(context);
}

}  // namespace Tolk
