#include <ippclient/block_reader.h>
#include <ippclient/testsupport/ipp_memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ippclient::BlockReader;
using Body = testsupport::MemoryBody;

// A Get-Jobs answer of jobs jobs, as bytes.
std::string encodedAnswer(int jobs)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
    ipp_t *answer = ippNewResponse(request);
    ippDelete(request);
    for (int i = 1; i <= jobs; ++i) {
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", i);
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                     std::string(static_cast<std::size_t>(i % 300), 'n').c_str());
    }
    const std::string bytes = testsupport::encodeIpp(answer);
    EXPECT_FALSE(bytes.empty());
    ippDelete(answer);
    return bytes;
}

int jobCount(ipp_t *answer)
{
    int count = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer))
        count += ippGetName(a) && std::strcmp(ippGetName(a), "job-id") == 0;
    return count;
}

struct PieceCase
{
    const char *what;
    std::vector<long> pieces;
};

class BlockReaderPieces : public ::testing::TestWithParam<PieceCase>
{};

TEST_P(BlockReaderPieces, ReadsTheWholeMessageHoweverItArrives)
{
    Body body{encodedAnswer(500), GetParam().pieces};
    BlockReader reader(Body::fill, &body, body.bytes.size());
    ipp_t *answer = ippNew();
    ASSERT_EQ(reader.readMessage(answer), IPP_STATE_DATA);
    EXPECT_EQ(jobCount(answer), 500);
    EXPECT_FALSE(reader.tooLarge());
    ippDelete(answer);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Pieces, BlockReaderPieces,
    ::testing::Values(PieceCase{"whole blocks", {65536}}, PieceCase{"single bytes", {1}},
                      PieceCase{"odd sizes", {1, 2, 3, 7, 4093}},
                      PieceCase{"a block and a byte", {65535, 1}}),
    [](const ::testing::TestParamInfo<PieceCase> &param) {
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });
// clang-format on

TEST(BlockReader, AMessageCutShortIsAnError)
{
    const std::string whole = encodedAnswer(20);
    for (std::size_t cut : {std::size_t{0}, std::size_t{5}, std::size_t{17}, whole.size() - 1}) {
        Body body{whole.substr(0, cut), {7}};
        BlockReader reader(Body::fill, &body, whole.size());
        ipp_t *answer = ippNew();
        EXPECT_EQ(reader.readMessage(answer), IPP_STATE_ERROR) << cut;
        ippDelete(answer);
    }
}

TEST(BlockReader, AFailedReadIsAnError)
{
    Body body{encodedAnswer(20), {100, -1}};
    BlockReader reader(Body::fill, &body, body.bytes.size());
    ipp_t *answer = ippNew();
    EXPECT_EQ(reader.readMessage(answer), IPP_STATE_ERROR);
    EXPECT_FALSE(reader.tooLarge());
    ippDelete(answer);
}

TEST(BlockReader, StopsReadingPastTheLimit)
{
    Body body{encodedAnswer(2000), {4096}};
    BlockReader reader(Body::fill, &body, body.bytes.size() - 1);
    ipp_t *answer = ippNew();
    EXPECT_EQ(reader.readMessage(answer), IPP_STATE_ERROR);
    EXPECT_TRUE(reader.tooLarge());
    // Nothing more is taken from the connection once the limit is passed.
    const std::size_t taken = body.offset;
    EXPECT_FALSE(reader.discardRest());
    EXPECT_EQ(body.offset, taken);
    ippDelete(answer);
}

TEST(BlockReader, DiscardsWhatFollowsTheMessage)
{
    const std::string message = encodedAnswer(3);
    Body body{message + std::string(200000, 'x'), {65536}};
    BlockReader reader(Body::fill, &body, body.bytes.size());
    ipp_t *answer = ippNew();
    ASSERT_EQ(reader.readMessage(answer), IPP_STATE_DATA);
    EXPECT_EQ(jobCount(answer), 3);
    EXPECT_TRUE(reader.discardRest());
    EXPECT_EQ(body.offset, body.bytes.size());
    ippDelete(answer);

    Body endless{std::string(300000, 'x'), {65536}};
    BlockReader bounded(Body::fill, &endless, 100000);
    EXPECT_FALSE(bounded.discardRest());
    EXPECT_TRUE(bounded.tooLarge());
}

} // namespace
