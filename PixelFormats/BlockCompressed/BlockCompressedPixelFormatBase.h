#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <numeric>
#include <typeinfo>

#include "PixelFormats/BlockCompressed/BlockStruct.h"
#include "PixelFormats/Core/CheckedArithmetic.h"
#include "PixelFormats/Core/FillBytes.h"
#include "PixelFormats/Core/InputPixelStreamBase.h"
#include "PixelFormats/Core/PixelFormatCommon.h"
#include "PixelFormats/Core/ProcessorFeatures.h"
#include "PixelFormats/Core/SinglePlanePixelFormat.h"

namespace Tolk {

// The operations of a block-compressed one-plane format that depend on its
// block struct B only. The format is read-only: it decodes, measures and fills
// whole blocks, and has no output stream. A plane is ceil(width / W) x
// ceil(height / H) blocks; a row pitch of 0 means one row of blocks without gaps.
template <BlockStruct B>
class BlockCompressedPixelFormatBase : public SinglePlanePixelFormat {
public:
    using PixelBlock = typename B::PixelBlock;
    static constexpr std::uint64_t kBlockBytes = sizeof(PixelBlock);
    static constexpr std::uint32_t kBlockWidth = B::kBlockWidth;
    static constexpr std::uint32_t kBlockHeight = B::kBlockHeight;
    static constexpr std::uint32_t kTexelsPerBlock = kBlockWidth * kBlockHeight;
    // Keeps ceil(width / W) below 2^63, so block columns stay signed 64-bit numbers.
    static_assert(kBlockWidth >= 2);

    // Blocks that cover `texels` texels at `perBlock` texels a block.
    static constexpr std::uint64_t BlockCount(std::uint64_t texels, std::uint32_t perBlock) noexcept {
        return texels / perBlock + (texels % perBlock != 0 ? 1 : 0);
    }

    class InputPixelStream;
    class AvxInputPixelStream;

    bool IsWritable() const override { return false; }
    std::uint64_t GetChannelMask() const override { return B::kChannels.mask; }
    std::uint64_t GetFloatChannelMask() const override { return B::kChannels.floatMask; }
    const std::uint64_t* GetChannels() const override { return B::kChannels.list.data(); }
    const double* GetMinValues() const override { return B::kChannels.minValues.data(); }
    const double* GetMaxValues() const override { return B::kChannels.maxValues.data(); }

    std::uint64_t GetPlaneSize(std::uint64_t plane, const Dimensions& size) const override {
        if (plane != 0) return 0;
        return SaturatingMultiply(
            SaturatingMultiply(BlockCount(size.width, kBlockWidth), BlockCount(size.height, kBlockHeight)),
            kBlockBytes);
    }

    const std::type_info& GetPixelType() const override { return typeid(B); }

    InputPixelStreamPtr CreatePlaneInputStream(const PlaneDesc& plane) const override {
        if constexpr (kReadsWithAvx<B>) {
            static const bool hasAvx = ProcessorHasAvx();
            if (hasAvx) return std::make_unique<AvxInputPixelStream>(this, plane);
        }
        return std::make_unique<InputPixelStream>(this, plane);
    }

    // One walk of a stream over the plane. The first texel seeds all nine
    // entries of both arrays; later texels lower or raise B's channels only,
    // with strict comparisons, so a NaN never replaces a bound. A plane with
    // no texel to report leaves the record as it was.
    void ComputePlaneStats(ChannelStats& stats, const PlaneDesc& plane) const override;

    OutputPixelStreamPtr CreatePlaneOutputStream(const PlaneDesc&) const override { return nullptr; }

    // Mode 1 writes B's fill block into every block of the plane whose bytes
    // lie wholly inside the range; the bytes between block rows are left.
    // Any other mode zeroes every byte of the range.
    void FillPlane(const PlaneDesc& plane, std::uint64_t mode) const override;

protected:
    constexpr BlockCompressedPixelFormatBase() = default;
    ~BlockCompressedPixelFormatBase() = default;

private:
    // The bytes [from, to) of fill blocks laid one after another from rowStart on.
    static void WriteFillBlocks(std::uint8_t* bytes, std::uint64_t rowStart, std::uint64_t from, std::uint64_t to);
};

// The block input stream: hands out the texels of a plane block by block, the
// blocks left to right and then top to bottom, the texels of each block in B's
// texel order, skipping texels outside the plane. A block is decoded when the
// walk or a Seek enters it, and never twice in a row. Once the walk reaches a
// block whose bytes are not all in the data, the stream is at its end: Read
// answers zeros at (-1, -1) and moves no more.
template <BlockStruct B>
class BlockCompressedPixelFormatBase<B>::InputPixelStream : public InputPixelStreamBase<PixelBlock> {
    using Base = InputPixelStreamBase<PixelBlock>;

public:
    InputPixelStream(const IPixelFormatInternal* format, const PlaneDesc& plane)
        : Base(format, plane), m_blocksPerRow(static_cast<std::int64_t>(BlockCount(plane.size.width, kBlockWidth))) {
        // The base cut the bytes at height x width x block bytes, which keeps
        // every block row; the walk steps one row of blocks at a time.
        if (plane.rowPitch == 0)
            this->m_rowPitch = SaturatingMultiply(static_cast<std::uint64_t>(m_blocksPerRow), kBlockBytes);
        EnterBlock();
    }

    const PixelValue* Read() override {
        // Most texels are followed by the next one in the order: one compare,
        // and the end, the edges and the next block kept out of line.
        if (OnQuickTexel()) [[likely]] {
            B::ReadTexel(m_block, Texel(), this->m_value.values);
            return StampAndStep();
        }
        return ReadAndWalkOn();
    }

    // Positioned, the stream stands on texel Texel() of its block; m_position
    // is kept for the end (where the walk stopped, or where a Seek went).
    PixelPosition GetPosition() const override {
        return this->IsAtEnd() ? this->m_position : TexelPosition(m_texelStep);
    }

    // Inside the plane: the texel at the position, decoding its block unless it
    // is the current one. Outside: the end, and the next Seek inside decodes.
    void Seek(const PixelPosition& position) override {
        this->m_position = position;
        if (!this->IsInside(position)) {
            this->m_offset = this->m_data.size();
            m_lastQuickStep = 0;
            m_lastWholeColumn = -1;
            m_blockColumn = -1;
            m_blockRow = -1;
            return;
        }
        const std::int64_t column = position.x / kBlockWidth;
        const std::int64_t row = position.y / kBlockHeight;
        m_texelStep = kStepBytes * B::TexelIndexOf(static_cast<std::uint32_t>(position.x % kBlockWidth),
                                                   static_cast<std::uint32_t>(position.y % kBlockHeight));
        if (column == m_blockColumn && row == m_blockRow) return;
        m_blockColumn = column;
        m_blockRow = row;
        m_origin = BlockOrigin(column, row);
        MeasureBlockInsidePlane();
        LoadBlock(false);
        m_walkDecodesAhead = false;
    }

    void Rewind() override {
        m_blockColumn = 0;
        m_blockRow = 0;
        m_walkDecodesAhead = true;
        EnterBlock();
    }

    // For a stream just created and not at its end: hands visit(values) the
    // values of the texels its walk reports, in its order, except those of
    // blocks that repeat an earlier block. Where the pitch is below a row of
    // blocks, rows overlap: the blocks k rows down start where the blocks m
    // columns right start (k x pitch = m x block bytes, k and m the
    // smallest), and an inner block whose twin k rows up and m columns right
    // is inner too repeats its bytes and its texels. So from row k on only
    // the last m + 1 columns are decoded, and the work is linear in the
    // bytes, whatever the geometry. Minima and maxima come out as the walk's:
    // a texel seen before moves no bound.
    template <class Visit>
    void VisitDistinctTexels(Visit&& visit) {
        const std::uint64_t pitch = this->m_rowPitch;
        const auto columns = static_cast<std::uint64_t>(m_blocksPerRow);
        if (pitch == 0 || columns == 0) return;
        const std::uint64_t rows = BlockCount(this->m_size.height, kBlockHeight);
        const std::uint64_t common = std::gcd(pitch, kBlockBytes);
        const std::uint64_t twinRows = kBlockBytes / common;
        const std::uint64_t twinColumns = pitch / common;
        for (std::uint64_t row = 0; row < rows; ++row) {
            const std::uint64_t inRow = std::min(columns, BlocksFittingInRow(row));
            const bool twinsAbove = row >= twinRows && twinColumns < columns - 1;
            for (std::uint64_t column = twinsAbove ? columns - 1 - twinColumns : 0; column < inRow; ++column) {
                // The stream starts on block (0, 0), decoded.
                if (column != 0 || row != 0) {
                    m_blockColumn = static_cast<std::int64_t>(column);
                    m_blockRow = static_cast<std::int64_t>(row);
                    m_origin = BlockOrigin(m_blockColumn, m_blockRow);
                    MeasureBlockInsidePlane();
                    LoadBlock(true);
                }
                for (std::uint32_t t = 0; t < kTexelsPerBlock; ++t) {
                    if (kTexelOffsets[t].dx < m_columnsInside && kTexelOffsets[t].dy < m_rowsInside) {
                        B::ReadTexel(m_block, t, this->m_value.values);
                        visit(static_cast<const double*>(this->m_value.values));
                    }
                }
            }
            // The walk ends at the first block whose bytes are not in the data.
            if (inRow < columns) return;
        }
    }

protected:
    static constexpr std::uint32_t kStepBytes = sizeof(PixelPosition);

    // The current texel is followed by the next one in the walk's order.
    bool OnQuickTexel() const { return m_texelStep < m_lastQuickStep; }
    const typename B::DecodedBlock& Block() const { return m_block; }
    std::uint32_t Texel() const { return m_texelStep / kStepBytes; }
    std::uint32_t TexelStep() const { return m_texelStep; }

    // After the quick texel's values: its position, and the step to the next texel.
    const PixelValue* StampAndStep() {
        StampPosition();
        m_texelStep += kStepBytes;
        return &this->m_value;
    }

    // Read off the quick path: the end, the edges and the next block.
    [[gnu::noinline]] const PixelValue* ReadAndWalkOn() {
        if (this->IsAtEnd()) {
            this->ClearValues();
            this->m_value.x = -1;
            this->m_value.y = -1;
            return &this->m_value;
        }
        B::ReadTexel(m_block, Texel(), this->m_value.values);
        StampPosition();
        Advance();
        return &this->m_value;
    }

private:
    static constexpr std::array<TexelOffset, kTexelsPerBlock> kTexelOffsets = [] {
        std::array<TexelOffset, kTexelsPerBlock> offsets{};
        for (std::uint32_t t = 0; t < kTexelsPerBlock; ++t) offsets[t] = B::TexelOffsetOf(t);
        return offsets;
    }();
    // The same as positions, added to a block's origin with one vector add.
    static constexpr std::array<PixelPosition, kTexelsPerBlock> kTexelSteps = [] {
        std::array<PixelPosition, kTexelsPerBlock> steps{};
        for (std::uint32_t t = 0; t < kTexelsPerBlock; ++t) steps[t] = {kTexelOffsets[t].dx, kTexelOffsets[t].dy};
        return steps;
    }();
    static_assert(
        [] {
            for (std::uint32_t t = 0; t < kTexelsPerBlock; ++t) {
                const TexelOffset at = B::TexelOffsetOf(t);
                if (at.dx >= kBlockWidth || at.dy >= kBlockHeight || B::TexelIndexOf(at.dx, at.dy) != t) return false;
            }
            return true;
        }(),
        "the texel order must map every texel of the footprint to its own index and back");

    // For each count of columns and rows of a block inside the plane (1 to W,
    // 1 to H): the last texel t such that texels 0 to t all lie inside, so
    // that from any texel before it the walk steps to the next one; as t x
    // kStepBytes, the way the stream counts its texel.
    static constexpr auto kLastQuickSteps = [] {
        std::array<std::array<std::uint32_t, kBlockHeight>, kBlockWidth> last{};
        for (std::uint32_t columns = 1; columns <= kBlockWidth; ++columns) {
            for (std::uint32_t rows = 1; rows <= kBlockHeight; ++rows) {
                std::uint32_t t = 0;
                while (t + 1 < kTexelsPerBlock && kTexelOffsets[t + 1].dx < columns && kTexelOffsets[t + 1].dy < rows)
                    ++t;
                last[columns - 1][rows - 1] = t * kStepBytes;
            }
        }
        return last;
    }();

    static constexpr std::int64_t kMaxPosition = std::numeric_limits<std::int64_t>::max();

    // Texel coordinates of a block's origin; saturated, since a block past the
    // data may lie beyond every position.
    static PixelPosition BlockOrigin(std::int64_t column, std::int64_t row) {
        std::int64_t x = 0;
        std::int64_t y = 0;
        if (__builtin_mul_overflow(column, std::int64_t{kBlockWidth}, &x)) x = kMaxPosition;
        if (__builtin_mul_overflow(row, std::int64_t{kBlockHeight}, &y)) y = kMaxPosition;
        return {x, y};
    }

    // Byte offset of block (column, row), or the size of the data when the
    // offset does not fit in 64 bits (so the block counts as past the end).
    std::uint64_t BlockOffset(std::int64_t column, std::int64_t row) const {
        std::uint64_t offset = 0;
        return CheckedElementOffset(this->m_rowPitch, row, column, kBlockBytes, offset) ? offset : this->m_data.size();
    }

    // Blocks from the start of block row `row` whose bytes lie wholly inside the data.
    std::uint64_t BlocksFittingInRow(std::uint64_t row) const {
        std::uint64_t rowStart = 0;
        const std::uint64_t size = this->m_data.size();
        if (!CheckedMultiply(row, this->m_rowPitch, rowStart) || rowStart > size) return 0;
        return (size - rowStart) / kBlockBytes;
    }

    // The current block's columns and rows that lie inside the plane; its
    // origin lies inside.
    void MeasureBlockInsidePlane() {
        m_columnsInside = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kBlockWidth, this->m_size.width - static_cast<std::uint64_t>(m_origin.x)));
        m_rowsInside = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kBlockHeight, this->m_size.height - static_cast<std::uint64_t>(m_origin.y)));
        m_lastQuickStep = kLastQuickSteps[m_columnsInside - 1][m_rowsInside - 1];
    }

    // The position of the texel whose step lies `step` bytes into m_texelSteps.
    PixelPosition TexelPosition(std::uint32_t step) const {
        PixelPosition at;
        std::memcpy(&at, reinterpret_cast<const std::uint8_t*>(m_texelSteps.data()) + step, sizeof(at));
        return PixelPosition{m_origin.x + at.x, m_origin.y + at.y};
    }

    // Points the offset at the current block and decodes it, unless its bytes
    // are not all in the data (then the stream is at its end). With
    // `walking`, the row's limits are measured for the walk's next steps, and
    // a decoder that takes them is told which blocks the walk enters next.
    void LoadBlock(bool walking) {
        m_lastWholeColumn = -1;
        this->m_offset = BlockOffset(m_blockColumn, m_blockRow);
        if (this->IsAtEnd()) {
            m_lastQuickStep = 0;
            return;
        }
        if (walking) {
            m_columnsInData = static_cast<std::int64_t>(std::min(
                static_cast<std::uint64_t>(m_blocksPerRow), BlocksFittingInRow(static_cast<std::uint64_t>(m_blockRow))));
            const auto wholeColumns = static_cast<std::int64_t>(this->m_size.width / kBlockWidth);
            m_lastWholeColumn = std::min(m_columnsInData, wholeColumns) - 1;
        }
        DecodeCurrentBlock(walking);
    }

    // Through the decoder; with `walking`, one that takes them is told which
    // blocks the walk enters next (m_columnsInData holds for the row).
    void DecodeCurrentBlock(bool walking) {
        BlocksAhead ahead;
        if constexpr (kDecodesAhead<B>) {
            if (walking)
                ahead = BlocksAhead(this->CurrentBytes() + kBlockBytes,
                                    static_cast<std::uint64_t>(m_columnsInData - m_blockColumn - 1) * kBlockBytes);
        }
        DecodeBlock<B>(m_context, m_block, BlockBytes<kBlockBytes>(this->CurrentBytes(), kBlockBytes), ahead);
    }

    void StampPosition() {
        const PixelPosition at = TexelPosition(m_texelStep);
        this->m_value.x = at.x;
        this->m_value.y = at.y;
    }

    // Texel 0 of the current block. A block whose origin lies outside the
    // plane holds no texel to report, and nor does any block after it.
    void EnterBlock() {
        m_texelStep = 0;
        m_origin = BlockOrigin(m_blockColumn, m_blockRow);
        this->m_position = m_origin;
        if (!this->IsInside(m_origin)) {
            PassBlocksOutsidePlane();
            return;
        }
        MeasureBlockInsidePlane();
        LoadBlock(m_walkDecodesAhead);
        m_walkDecodesAhead = true;
    }

    // The next texel of the block inside the plane, or the next block.
    void Advance() {
        for (std::uint32_t t = Texel() + 1; t < kTexelsPerBlock; ++t) {
            const TexelOffset at = kTexelOffsets[t];
            if (at.dx < m_columnsInside && at.dy < m_rowsInside) {
                m_texelStep = t * kStepBytes;
                return;
            }
        }
        if (m_blockColumn < m_lastWholeColumn) {
            StepToNextWholeBlock();
            return;
        }
        if (++m_blockColumn >= m_blocksPerRow) {
            m_blockColumn = 0;
            ++m_blockRow;
        }
        EnterBlock();
    }

    // The walk's step between two blocks of one row that lie wholly inside
    // the plane and the data: what EnterBlock measures (the columns and rows
    // inside, the last quick texel, the row's limits) stays as it is.
    void StepToNextWholeBlock() {
        ++m_blockColumn;
        m_texelStep = 0;
        m_origin.x += kBlockWidth;
        this->m_position = m_origin;
        this->m_offset += kBlockBytes;
        DecodeCurrentBlock(true);
    }

    // Stops where a walk through the remaining blocks would stop, without
    // decoding them: at the first block, from the current one on in walk
    // order, whose bytes are not all in the data. A row of a plane 0 texels
    // wide is walked as one block.
    void PassBlocksOutsidePlane() {
        const auto columns = static_cast<std::uint64_t>(std::max<std::int64_t>(m_blocksPerRow, 1));
        auto column = static_cast<std::uint64_t>(m_blockColumn);
        auto row = static_cast<std::uint64_t>(m_blockRow);
        const std::uint64_t fitting = BlocksFittingInRow(row);
        if (fitting > column && fitting < columns) {
            column = fitting;
        } else if (fitting >= columns && this->m_rowPitch != 0) {
            // Whole rows fit up to the data's last row of blocks; the walk
            // stops in the row after it. (The base cuts the data to nothing
            // when the pitch is 0, so the test only guards the division.)
            row = (this->m_data.size() - columns * kBlockBytes) / this->m_rowPitch + 1;
            column = BlocksFittingInRow(row);
        }
        m_blockColumn = static_cast<std::int64_t>(column);
        m_blockRow = static_cast<std::int64_t>(row);
        m_origin = BlockOrigin(m_blockColumn, m_blockRow);
        this->m_position = m_origin;
        this->m_offset = BlockOffset(m_blockColumn, m_blockRow);
        m_lastQuickStep = 0;
        m_lastWholeColumn = -1;
    }

    typename B::DecodedBlock m_block{};
    std::int64_t m_blockColumn = 0;
    std::int64_t m_blockRow = 0;
    std::int64_t m_blocksPerRow;
    // The current texel t as t x kStepBytes, the offset of its step entry:
    // one register then indexes the steps and, for ReadTexelWithAvx, the texels.
    std::uint32_t m_texelStep = 0;
    // The current block's first texel and how much of it lies inside the plane.
    PixelPosition m_origin;
    std::uint32_t m_columnsInside = 0;
    std::uint32_t m_rowsInside = 0;
    // Texels 0 to the one of this step of the current block lie inside the
    // plane; 0 whenever the stream is at its end, so that Read's quick path is
    // not taken there.
    std::uint32_t m_lastQuickStep = 0;
    // Measured when the walk enters a block of a row other than by its step
    // between whole blocks: the row's blocks whose bytes are all in the data,
    // and the last of them that lies wholly inside the plane, or -1 (also
    // after a Seek and at the end), so that the step is not taken.
    std::int64_t m_columnsInData = 0;
    std::int64_t m_lastWholeColumn = -1;
    // False from a Seek until the walk has entered one block after it: a
    // caller that seeks reads a texel or two, and the block the walk enters
    // after them should cost one block's decode, not a run's.
    bool m_walkDecodesAhead = true;
    // kTexelSteps, copied so that the quick path finds it at an offset from
    // the stream: a static table of a shared library costs one more
    // instruction a texel, to compute its address.
    std::array<PixelPosition, kTexelsPerBlock> m_texelSteps = kTexelSteps;
    [[no_unique_address]] DecoderContextOf<B> m_context;
};

// The block input stream of a block struct with ReadTexelWithAvx, for
// processors with AVX: its quick path is compiled for them.
template <BlockStruct B>
class BlockCompressedPixelFormatBase<B>::AvxInputPixelStream final : public InputPixelStream {
public:
    using InputPixelStream::InputPixelStream;

    [[gnu::target("avx")]] const PixelValue* Read() override {
        if (this->OnQuickTexel()) [[likely]] {
            B::ReadTexelWithAvx(this->Block(), this->TexelStep(), this->m_value.values);
            return this->StampAndStep();
        }
        return this->ReadAndWalkOn();
    }
};

template <BlockStruct B>
void BlockCompressedPixelFormatBase<B>::ComputePlaneStats(ChannelStats& stats, const PlaneDesc& plane) const {
    if (plane.data.size() < kBlockBytes || plane.size.width == 0 || plane.size.height == 0) return;
    InputPixelStream stream(this, plane);
    if (stream.IsAtEnd()) return;
    ChannelStats found;
    bool first = true;
    constexpr BlockChannels kChannels = B::kChannels;
    constexpr std::size_t kCount = kChannels.Count();
    stream.VisitDistinctTexels([&](const double* values) {
        if (first) {
            for (std::size_t c = 0; c < kChannelCount; ++c) found.min[c] = found.max[c] = values[c];
            first = false;
            return;
        }
        for (std::size_t i = 0; i < kCount; ++i) {
            const std::uint64_t c = kChannels.list[i];
            if (found.min[c] > values[c]) found.min[c] = values[c];
            if (values[c] > found.max[c]) found.max[c] = values[c];
        }
    });
    stats = found;
}

template <BlockStruct B>
void BlockCompressedPixelFormatBase<B>::FillPlane(const PlaneDesc& plane, std::uint64_t mode) const {
    if (mode != FillMode::TestPattern) {
        constexpr std::uint8_t kZero = 0;
        FillBytes(plane.data, plane.data.End(), &kZero);
        return;
    }
    const std::uint64_t columns = BlockCount(plane.size.width, kBlockWidth);
    const std::uint64_t rows = BlockCount(plane.size.height, kBlockHeight);
    const std::uint64_t pitch = plane.rowPitch != 0 ? plane.rowPitch : SaturatingMultiply(columns, kBlockBytes);
    const std::uint64_t size = plane.data.size();
    if (columns == 0 || rows == 0 || size < kBlockBytes) return;
    // The rows whose first block fits: they start ever later.
    const std::uint64_t fittingRows = std::min(rows, (size - kBlockBytes) / pitch + 1);
    // Where rows overlap (a pitch below a row of blocks) a later row's blocks
    // replace an earlier one's. Going from the last row up, each row writes
    // only the bytes that no later row wrote, so that every byte is written
    // once and the work stays linear in the bytes, whatever the geometry:
    // the bytes the later rows wrote are one run [written, writtenEnd), since
    // a row that does not reach the next one overlaps no earlier row either.
    std::uint8_t* const bytes = plane.data.begin();
    std::uint64_t written = size;
    std::uint64_t writtenEnd = size;
    for (std::uint64_t row = fittingRows; row-- > 0;) {
        const std::uint64_t start = row * pitch;
        const std::uint64_t end = start + std::min(columns, (size - start) / kBlockBytes) * kBlockBytes;
        if (end < written) {
            WriteFillBlocks(bytes, start, start, end);
            writtenEnd = end;
        } else {
            WriteFillBlocks(bytes, start, start, written);
            if (end > writtenEnd) WriteFillBlocks(bytes, start, writtenEnd, end);
            writtenEnd = std::max(end, writtenEnd);
        }
        written = start;
    }
}

template <BlockStruct B>
void BlockCompressedPixelFormatBase<B>::WriteFillBlocks(std::uint8_t* bytes, std::uint64_t rowStart,
                                                         std::uint64_t from, std::uint64_t to) {
    while (from < to) {
        const std::uint64_t inBlock = (from - rowStart) % kBlockBytes;
        if (inBlock == 0 && to - from >= kBlockBytes) {
            std::memcpy(bytes + from, B::kFillBlock.data(), kBlockBytes);
            from += kBlockBytes;
        } else {
            const std::uint64_t count = std::min(kBlockBytes - inBlock, to - from);
            std::memcpy(bytes + from, B::kFillBlock.data() + inBlock, count);
            from += count;
        }
    }
}

// The concrete class of one registered block-compressed format.
template <FormatCode Code, FormatFlags Flags, BlockStruct B>
class BlockCompressedPixelFormat final : public PixelFormatCommon<Code, Flags, BlockCompressedPixelFormatBase<B>> {
    static_assert(Flags == FormatFlags::None || Flags == FormatFlags::SRGB || Flags == FormatFlags::Typeless,
                  "block-compressed formats are never integer or scaled");

public:
    using PixelFormatCommon<Code, Flags, BlockCompressedPixelFormatBase<B>>::PixelFormatCommon;
};

// Constructs the format object of (Code, Flags, B) once per process, which
// registers it unless its code is taken. Builders call it once per format.
template <FormatCode Code, FormatFlags Flags, BlockStruct B>
void BuildBlockCompressedFormat(const char* name) {
    static const BlockCompressedPixelFormat<Code, Flags, B> format(name);
}

}  // namespace Tolk
