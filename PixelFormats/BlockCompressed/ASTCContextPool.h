#pragma once

#include <array>
#include <atomic>
#include <cstddef>

struct astcenc_context;

namespace Tolk {

// Decompress-only contexts of the ASTC codec for one two-dimensional
// footprint, in the HDR profile. A context decodes for one caller at a time,
// so each stream leases one for its whole life. Contexts are created on
// demand, outside any lock, and up to kIdleSlots of them are kept for reuse;
// the slots are taken and filled by atomic exchange, so no caller ever waits
// for another.
class ASTCContextPool {
public:
    static constexpr std::size_t kIdleSlots = 8;

    // Returns its context to the pool (or frees it when every slot is full).
    class Lease {
    public:
        Lease(ASTCContextPool& pool, astcenc_context* context) noexcept : m_pool(&pool), m_context(context) {}
        Lease(Lease&& other) noexcept : m_pool(other.m_pool), m_context(other.m_context) { other.m_context = nullptr; }
        Lease& operator=(Lease&&) = delete;
        ~Lease();

        astcenc_context& Context() const noexcept { return *m_context; }

    private:
        ASTCContextPool* m_pool;
        astcenc_context* m_context;
    };

    // Creates nothing yet: the first Acquire pays for the first context.
    ASTCContextPool(unsigned blockWidth, unsigned blockHeight) noexcept;
    ~ASTCContextPool();
    ASTCContextPool(const ASTCContextPool&) = delete;
    ASTCContextPool& operator=(const ASTCContextPool&) = delete;

    // An idle context, or a new one. Throws std::bad_alloc when the codec
    // cannot create a context (out of memory, or a footprint it rejects).
    Lease Acquire();

    unsigned BlockWidth() const noexcept { return m_blockWidth; }
    unsigned BlockHeight() const noexcept { return m_blockHeight; }

private:
    astcenc_context* CreateContext() const;
    void Release(astcenc_context* context) noexcept;

    unsigned m_blockWidth;
    unsigned m_blockHeight;
    std::array<std::atomic<astcenc_context*>, kIdleSlots> m_idle{};
};

}  // namespace Tolk
