// Many producers against one writer: every record is written exactly once and
// intact, or refused at reservation.
#include "Utils/Log/SharedLog.h"

#include "Utils/Log/LogText.h"
#include "Utils/Log/ThreadObject.h"
#include "tests/Log/LogTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

namespace {

using namespace logtest;

// Together the producers make 12 * 4000 = 48,000 attempts, far more than the two record buffers
// can hold at a time, so the buffers are swapped and reused many times.
constexpr int kProducers = 12;
constexpr int kRecordsPerProducer = 4000;
// This producer sleeps between reserving a slot and filling it.
constexpr int kDelayedProducer = 0;

// A payload whose length and content follow from the record's identity.
std::string Payload(int producer, int sequence) {
    // The length stays within 0 to 239 and the letter within a to z. For producer 1 and sequence 1
    // this gives (131 + 17) % 240 = 148 letters 'c'; producer 0 and sequence 0 give an empty
    // payload.
    const auto length = static_cast<std::size_t>((producer * 131 + sequence * 17) % 240);
    return std::string(length, static_cast<char>('a' + (producer + sequence) % 26));
}

// The check reads the two numbers back from the start of the text, then rebuilds the whole message
// from them to compare, so this layout and the scan format must change together.
std::string Message(int producer, int sequence) {
    return "p" + std::to_string(producer) + " s" + std::to_string(sequence) + " " + Payload(producer, sequence);
}

// Each producer writes to its own element and the test reads the results after joining the
// threads, so no lock is needed.
struct ProducerResult {
    std::uint32_t thread_id = 0;
    std::vector<int> accepted;
    int refused = 0;
};

void Produce(CLog& log, int producer, ProducerResult& result) {
    result.thread_id = CurrentThreadId();
    const std::string file = "producer" + std::to_string(producer) + ".cpp";
    const std::string function = "ns::Producer" + std::to_string(producer);
    int token = 0;
    // A refused sequence number is not tried again. Each number therefore ends up either accepted
    // or refused, which the final sum per producer relies on.
    for (int sequence = 0; sequence < kRecordsPerProducer; ++sequence) {
        CLogRecord* record = log.AllocateRecord(&token);
        if (!record) {
            ++result.refused;
            // Bursts overrun the buffers; pauses let the writer catch up.
            if (result.refused % 64 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        // Holds the writer on this slot while the others overrun both buffers.
        if (producer == kDelayedProducer && sequence % 1000 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The source line is the sequence plus one because the log does not write a record whose
        // line is 0; sequence 0 would otherwise look lost.
        CLogRecord::Fill(record, "Tolk", "ERROR", function.c_str(), file.c_str(),
                         static_cast<std::uint32_t>(sequence + 1), Message(producer, sequence), &token);
        result.accepted.push_back(sequence);
        // The answer is not used; the call makes the producers query the sources while the writer
        // and the host thread are at work.
        log.IsEnabled("Tolk", "ERROR", function.c_str(), file.c_str());
    }
}

TEST(LogStressTest, EveryAcceptedRecordIsWrittenExactlyOnceAndIntact) {
    TempFolder folder;
    // Sized before any thread starts, because the threads hold references to the elements and a
    // growing vector would move them.
    std::vector<ProducerResult> results(kProducers);
    {
        // The inner block ends the log's life before the files are read: its destructor writes the
        // remaining records and closes the file.
        CLog log;
        log.SetFolder(folder.path());
        std::vector<std::thread> producers;
        for (int p = 0; p < kProducers; ++p) producers.emplace_back(Produce, std::ref(log), p, std::ref(results[p]));
        // The host's calls run alongside.
        std::thread host([&] {
            for (int i = 0; i < 20; ++i) {
                // The budget in megabytes has to exceed the text of the whole run, since a file
                // deleted by the clean-up would show up below as lost records.
                log.SetMaxSize(10);
                log.SaveDisabledSources();
                log.SetFolder(folder.path());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        for (auto& producer : producers) producer.join();
        host.join();
    }

    std::map<std::pair<int, int>, int> seen;
    std::size_t headers = 0;
    // The size counts the closing line break and the terminating null, and the split lines have
    // neither, so both are cut off.
    const std::string header(kLogHeader, sizeof(kLogHeader) - 2);
    for (const std::string& line : AllLogLines(folder.path())) {
        if (line == header) {
            ++headers;
            continue;
        }
        const auto columns = SplitColumns(line);
        ASSERT_EQ(columns.size(), 7u) << line;
        int producer = -1, sequence = -1;
        ASSERT_EQ(std::sscanf(columns[6].c_str(), "p%d s%d", &producer, &sequence), 2) << line;
        ASSERT_TRUE(producer >= 0 && producer < kProducers && sequence >= 0 && sequence < kRecordsPerProducer)
            << line;
        EXPECT_EQ(columns[0], "producer" + std::to_string(producer) + ".cpp(" + std::to_string(sequence + 1) + "):");
        EXPECT_EQ(columns[1], "ns::Producer" + std::to_string(producer));
        EXPECT_EQ(columns[2], "Tolk");
        EXPECT_EQ(columns[3], "ERROR");
        char thread[16];
        std::snprintf(thread, sizeof(thread), "0x%X", results[static_cast<std::size_t>(producer)].thread_id);
        EXPECT_EQ(columns[4], thread);
        EXPECT_EQ(columns[6], Message(producer, sequence));
        // A missing key starts at zero, so a record written twice ends with the count 2.
        ++seen[{producer, sequence}];
    }
    EXPECT_GE(headers, 1u);

    std::size_t accepted = 0;
    std::size_t refused = 0;
    for (int p = 0; p < kProducers; ++p) {
        const auto& result = results[static_cast<std::size_t>(p)];
        EXPECT_EQ(result.accepted.size() + static_cast<std::size_t>(result.refused),
                  static_cast<std::size_t>(kRecordsPerProducer));
        for (const int sequence : result.accepted) {
            const auto found = seen.find({p, sequence});
            ASSERT_NE(found, seen.end()) << "lost p" << p << " s" << sequence;
            EXPECT_EQ(found->second, 1) << "p" << p << " s" << sequence << " written " << found->second << " times";
        }
        accepted += result.accepted.size();
        refused += static_cast<std::size_t>(result.refused);
    }
    RecordProperty("refused", static_cast<int>(refused));
    // Every accepted record was found above, so equal sizes mean that no other record is in the
    // files.
    EXPECT_EQ(seen.size(), accepted) << "lines of records that were refused";
}

}  // namespace
