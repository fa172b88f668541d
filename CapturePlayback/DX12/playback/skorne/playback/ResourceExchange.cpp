/*
 * Makes error containers and splits one response buffer into views for the results that read it.
 * The hand-out runs in two passes: the first picks the pieces that may share the buffer and adds
 * up their bytes, the second cuts the views once that sum has decided whether the buffer changes
 * owner. Views keep the order of the pieces, because the caller pairs them by position.
 */
#include "CapturePlayback/DX12/playback/skorne/playback/ResourceExchange.h"

#include <iterator>
#include <map>
#include <memory>
#include <utility>

namespace ostrum::qel {

error::container_t RaisedContainer(const error::code_accessor_t& code) {
    error::container_t container;
    container.set(error::Raise(code, nullptr, nullptr, 0));
    return container;
}

std::vector<SharedByteRange> HandOutBytes(std::vector<std::uint8_t>& bytes, const std::vector<BytePiece>& pieces) {
    // A piece may share when it overlaps no earlier sharing piece; those are
    // disjoint, so only the last one that begins before the piece ends can
    // overlap it.
    std::vector<bool> shares(pieces.size(), false);
    std::map<std::uint64_t, std::uint64_t> sharedEnds;
    std::uint64_t sharedBytes = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const BytePiece& piece = pieces[i];
        if (piece.count == 0) continue;
        const std::uint64_t end = piece.offset + piece.count;
        const auto next = sharedEnds.lower_bound(end);
        // With pieces {0,4}, {2,4} and {6,2}, the second begins before 4 and is left out, while
        // the third begins past 4 and shares.
        if (next != sharedEnds.begin() && std::prev(next)->second > piece.offset) continue;
        sharedEnds.emplace_hint(next, piece.offset, end);
        shares[i] = true;
        sharedBytes += piece.count;
    }

    // Sharing pieces are disjoint and lie inside the buffer, so the subtraction cannot wrap; 6
    // shared bytes of 10 give 6 >= 4 and the buffer is taken over.
    const bool takeOver = sharedBytes >= bytes.size() - sharedBytes;
    SharedByteRange all = SharedByteRange::View(bytes.data(), bytes.size());
    if (takeOver) {
        auto owner = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
        bytes.clear();
        // Pointer and size are read before the call below, whose arguments may be evaluated in any
        // order, the move of the owner included.
        const std::uint8_t* const start = owner->data();
        const std::size_t size = owner->size();
        all = SharedByteRange(start, size, std::move(owner));
    }
    std::vector<SharedByteRange> views;
    views.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].count == 0) {
            views.emplace_back();
            continue;
        }
        SharedByteRange view = all.SubRange(pieces[i].offset, pieces[i].count);
        views.push_back(takeOver && shares[i] ? std::move(view) : view.Clone());
    }
    return views;
}

}  // namespace ostrum::qel
