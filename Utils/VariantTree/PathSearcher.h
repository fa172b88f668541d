#pragma once

#include <cstdint>
#include <string>

namespace Tolk {

class ISearcher {
public:
    // 0: the text is the whole path; 2: the path begins with it; 1: otherwise.
    virtual std::int32_t Match(const void* context, const std::string& text) const = 0;

protected:
    ~ISearcher() = default;
};

// One path of node ids joined by "/".
class PathSearcher : public ISearcher {
public:
    explicit PathSearcher(std::string path);

    // The context is not used.
    std::int32_t Match(const void* context, const std::string& text) const override;

    const std::string& GetPath() const noexcept { return m_path; }
    std::uint64_t GetSeparatorCount() const noexcept { return m_separatorCount; }

private:
    std::string m_path;
    std::uint64_t m_separatorCount;
};

}  // namespace Tolk
