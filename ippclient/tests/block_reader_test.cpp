/*
 * Feeds BlockReader IPP messages held in memory and checks what it reads, when it stops and what
 * it refuses. Well-formed answers come from libcups itself, through encodedAnswer; those that
 * libcups would not write are put together byte by byte with tagged, levels and nested. In each
 * test a Body hands out the bytes in pieces of given sizes, and the reader gets a byte limit,
 * mostly the body's exact size, so that an error has a cause other than the limit. The answer is
 * then judged by walking it with jobCount or depthOf.
 */
#include <ippclient/block_reader.h>
#include <ippclient/testsupport/ipp_memory.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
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
    // The response has taken over what it needs from the request, so the request can go before the
    // answer is filled.
    ippDelete(request);
    for (int i = 1; i <= jobs; ++i) {
        // Without the separator the jobs would run together into one group.
        ippAddSeparator(answer);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", i);
        // Name lengths run from 0 to 299 and start again: job 299 has 299 letters, job 300 an
        // empty name, job 301 one letter. Attributes thus begin at shifting offsets within the
        // pieces.
        ippAddString(answer, IPP_TAG_JOB, IPP_TAG_NAME, "job-name", nullptr,
                     std::string(static_cast<std::size_t>(i % 300), 'n').c_str());
    }
    const std::string bytes = testsupport::encodeIpp(answer);
    EXPECT_FALSE(bytes.empty());
    ippDelete(answer);
    return bytes;
}

// Counts the job-id attributes. Separators between groups have no name, so the name is tested for
// null before strcmp sees it.
int jobCount(ipp_t *answer)
{
    int count = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(answer); a; a = ippNextAttribute(answer))
        count += ippGetName(a) && std::strcmp(ippGetName(a), "job-id") == 0;
    return count;
}

// One way of cutting up the same message; what becomes part of the test's name.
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
    // The limit is exactly the message's size, so tooLarge() staying false shows that reaching the
    // limit is not yet passing it.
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
        // GoogleTest takes only letters, digits and underscores in these names, so the spaces must
        // go.
        std::string name = param.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });
// clang-format on

TEST(BlockReader, AMessageCutShortIsAnError)
{
    const std::string whole = encodedAnswer(20);
    // The cuts fall before the first byte, inside the eight-byte header, inside the first
    // attribute's name (which begins at byte 12), and just before the closing end tag.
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
    // The first read gives 100 bytes and the next one fails. The limit covers the whole body, so
    // the error must not be reported as an answer that is too large.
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
    // One byte less than the message needs, so only its very end passes the limit.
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
    // The limit covers the message and the 200000 bytes after it, so discardRest can reach the end
    // and succeed.
    Body body{message + std::string(200000, 'x'), {65536}};
    BlockReader reader(Body::fill, &body, body.bytes.size());
    ipp_t *answer = ippNew();
    ASSERT_EQ(reader.readMessage(answer), IPP_STATE_DATA);
    EXPECT_EQ(jobCount(answer), 3);
    EXPECT_TRUE(reader.discardRest());
    EXPECT_EQ(body.offset, body.bytes.size());
    ippDelete(answer);

    // Discarding counts against the limit too, even when no message was read first: 300000 bytes
    // do not fit in 100000.
    Body endless{std::string(300000, 'x'), {65536}};
    BlockReader bounded(Body::fill, &endless, 100000);
    EXPECT_FALSE(bounded.discardRest());
    EXPECT_TRUE(bounded.tooLarge());
}

// Bytes of an answer written as the wire has them, for what libcups would
// not write: nesting past the limit, and framing that only a reader sees.
std::string tagged(unsigned tag, const std::string &name, const std::string &value)
{
    // A tag, then name and value, each after a two-byte length with the high byte first: a value
    // of 1000 bytes has the length bytes 3 and 232. Lengths above 65535 do not fit.
    std::string out(1, static_cast<char>(tag));
    out += static_cast<char>(name.size() >> 8);
    out += static_cast<char>(name.size() & 0xff);
    out += name;
    out += static_cast<char>(value.size() >> 8);
    out += static_cast<char>(value.size() & 0xff);
    return out + value;
}

// The length 9 is given because the literal holds NULs, at the first of which the string would
// otherwise end. The job group is left open for a case's body.
const std::string kAnswerStart = std::string("\x02\x00\x00\x00\x00\x00\x00\x01\x01", 9) +
                                 tagged(IPP_TAG_CHARSET, "attributes-charset", "utf-8") +
                                 tagged(IPP_TAG_LANGUAGE, "attributes-natural-language", "en") +
                                 std::string(1, IPP_TAG_JOB);
// With parentheses this is one character, the tag, repeated once.
const std::string kAnswerEnd(1, IPP_TAG_END);

// In a collection: members nested levels deep, each holding the next
// level, each level closed by closing.
const std::string kOpenLevel =
    tagged(IPP_TAG_MEMBERNAME, "", "c") + tagged(IPP_TAG_BEGIN_COLLECTION, "", "");
const std::string kCloseLevel = tagged(IPP_TAG_END_COLLECTION, "", "");

// Opens every level before closing any: levels(2) is open, open, close, close. It must stand
// inside a collection already open, since its first bytes name a member.
std::string levels(int count, const std::string &closing = kCloseLevel)
{
    std::string out;
    for (int level = 0; level < count; ++level)
        out += kOpenLevel;
    for (int level = 0; level < count; ++level)
        out += closing;
    return out;
}

// The attribute "nest": collections nested depth levels deep.
std::string nested(int depth, const std::string &closing = kCloseLevel)
{
    // The attribute itself is the first level, hence depth - 1: nested(3) opens "nest" and two
    // members, and the last closing ends "nest".
    return tagged(IPP_TAG_BEGIN_COLLECTION, "nest", "") + levels(depth - 1, closing) + closing;
}

// Gives 0 for a message without collections, otherwise 1 plus the depth of the deepest collection
// inside. Each call walks a different message, so the inner walk does not disturb the place of the
// outer one.
int depthOf(ipp_t *collection)
{
    int depth = 0;
    for (ipp_attribute_t *a = ippFirstAttribute(collection); a; a = ippNextAttribute(collection)) {
        if (ippGetValueTag(a) != IPP_TAG_BEGIN_COLLECTION)
            continue;
        for (int i = 0; i < ippGetCount(a); ++i)
            depth = std::max(depth, 1 + depthOf(ippGetCollection(a, i)));
    }
    return depth;
}

const int kLimit = ippclient::kCollectionDepthLimit;

// The bytes of the tags that open and close levels, as names and values.
const std::string kTagBytes = std::string(40, IPP_TAG_BEGIN_COLLECTION) +
                              std::string(40, IPP_TAG_END_COLLECTION) + "\x03\x7f\x4a";

// An answer's job group, put between kAnswerStart and kAnswerEnd, and what the reader should make
// of it.
struct FramingCase
{
    const char *what;
    std::string body;
    int depth; // of the collections as read, or -1 when the answer is refused
};

// The explicit length keeps the NUL and the b after it.
const std::string kNul("a\0b", 3);

const std::vector<FramingCase> &framingCases()
{
    // Built at the first call and kept, so references to its entries stay valid. Two bodies in a
    // row at the limit are accepted only if closing a level lowers the count; otherwise they would
    // add up to twice kLimit.
    static const std::vector<FramingCase> cases = {
        {"at the limit", nested(kLimit), kLimit},
        {"one level past it", nested(kLimit + 1), -1},
        {"ten thousand levels", nested(10000), -1},
        // ippReadIO ends a collection at an end-of-attributes tag too.
        {"closed by end-of-attributes tags", nested(kLimit, kAnswerEnd) + nested(kLimit), kLimit},
        {"past it after levels closed", nested(kLimit) + nested(kLimit + 1), -1},
        // Tag bytes in names, member names and values are no tags.
        {"tag bytes in names and values",
         tagged(IPP_TAG_BEGIN_COLLECTION, kTagBytes, "") +
             tagged(IPP_TAG_MEMBERNAME, "", kTagBytes) + tagged(IPP_TAG_TEXT, "", kTagBytes) +
             tagged(IPP_TAG_MEMBERNAME, "", kTagBytes) +
             tagged(IPP_TAG_STRING, "", std::string(1000, IPP_TAG_BEGIN_COLLECTION)) +
             levels(kLimit - 1) + kCloseLevel,
         kLimit},
        // Versions of libcups frame what follows it differently.
        {"an extension tag", tagged(IPP_TAG_EXTENSION, "x", "abc"), -1},
        // libcups would cut the name there and read it as another.
        {"a NUL in a name", tagged(IPP_TAG_TEXT, kNul, "v"), -1},
        {"a NUL in a member's name",
         tagged(IPP_TAG_BEGIN_COLLECTION, "c", "") + tagged(IPP_TAG_MEMBERNAME, "", kNul) +
             tagged(IPP_TAG_TEXT, "", "v") + kCloseLevel,
         -1},
        {"a NUL in an octetString", tagged(IPP_TAG_STRING, "o", kNul), 0},
    };
    return cases;
}

// The parameter is an index into framingCases(), from which both the test and its name take the
// case.
class BlockReaderFraming : public ::testing::TestWithParam<std::size_t>
{};

TEST_P(BlockReaderFraming, RefusesWhatLibcupsWouldReadWrongly)
{
    const FramingCase &c = framingCases()[GetParam()];
    // Single bytes split every tag and length from what follows; large pieces bring many levels at
    // once.
    for (long piece : {1L, 65536L}) {
        Body body{kAnswerStart + c.body + kAnswerEnd, {piece}};
        BlockReader reader(Body::fill, &body, body.bytes.size());
        ipp_t *answer = ippNew();
        if (c.depth < 0) {
            EXPECT_EQ(reader.readMessage(answer), IPP_STATE_ERROR) << piece;
            // A message cut short ends in IPP_STATE_ERROR as well, so refused() is what shows that
            // the framing was the cause.
            EXPECT_TRUE(reader.refused()) << piece;
        } else {
            EXPECT_EQ(reader.readMessage(answer), IPP_STATE_DATA) << piece;
            EXPECT_FALSE(reader.refused()) << piece;
            EXPECT_EQ(depthOf(answer), c.depth) << piece;
        }
        ippDelete(answer);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockReaderFraming,
                         ::testing::Range(std::size_t{0}, framingCases().size()),
                         [](const ::testing::TestParamInfo<std::size_t> &param) {
                             // The text must stay distinct once its other characters are
                             // underscores: "a NUL in a member's name" becomes
                             // a_NUL_in_a_member_s_name.
                             std::string name = framingCases()[param.param].what;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace
