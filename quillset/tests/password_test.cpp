// The password callback: what it reads from the file and when it gives up.
#include <quillset/password.h>
#include <quillset/state.h>
#include <quillset/testsupport/state_reset.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class Password : public testing::Test
{
protected:
    void SetUp() override
    {
        reset_state();
        char name[] = "/tmp/quillset-password-XXXXXX";
        int fd = mkstemp(name);
        ASSERT_GE(fd, 0);
        close(fd);
        path = name;
        password_file = strdup(name);
    }
    void TearDown() override
    {
        unlink(path.c_str());
        reset_state();
        clear_password();
    }

    void write(const std::string &content)
    {
        FILE *file = fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(content.data(), 1, content.size(), file);
        fclose(file);
    }

    // What the callback hands out ("<none>" for nothing) and what it says.
    std::pair<std::string, std::string> ask()
    {
        testing::internal::CaptureStderr();
        const char *password = password_callback("Password for operator on localhost? ");
        std::string err = testing::internal::GetCapturedStderr();
        return {password ? password : "<none>", err};
    }

    std::string path;
};

TEST_F(Password, TheFirstLineOfTheFile)
{
    struct
    {
        std::string content;
        std::string password;
    } cases[] = {
        {"secret\nsecond line\n", "secret"},
        {"secret", "secret"}, // no newline at all
        {"\nsecret\n", ""},   // an empty first line is an empty password
        {std::string(200, 'p') + "\n", std::string(127, 'p')},
        // A carriage return before the newline belongs to the line end,
        // also when the newline lies beyond the 127 bytes read; any other
        // carriage return belongs to the password.
        {"with space\r\n", "with space"},
        {"\r\nsecret\r\n", ""},
        {"c\rr\n", "c\rr"},
        {"at the end\r", "at the end\r"},
        {"two\r\r\n", "two\r"},
        {std::string(126, 'p') + "\r\n", std::string(126, 'p')},
        {std::string(126, 'p') + "\rx\n", std::string(126, 'p') + "\r"},
        {std::string(127, 'p') + "\r\n", std::string(127, 'p')},
    };
    for (const auto &c : cases) {
        write(c.content);
        password_tries = 0;
        auto [password, err] = ask();
        EXPECT_EQ(password, c.password);
        EXPECT_EQ(err, "");
        EXPECT_EQ(password_tries, 1);
    }
}

TEST_F(Password, APasswordFileOpenToOthersServesWithAWarning)
{
    write("secret\n");
    struct
    {
        mode_t mode;
        bool warned;
    } cases[] = {{0600, false}, {0400, false}, {0640, true},
                 {0604, true},  {0620, true},  {0601, true}};
    for (const auto &c : cases) {
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        password_tries = 0;
        char mode[8];
        snprintf(mode, sizeof(mode), "%04o", static_cast<unsigned>(c.mode));
        const std::string warning = "Warning: the password file '" + path +
                                    "' is open to others (permissions " + mode +
                                    "); make it readable by its owner only: chmod 600\n";
        EXPECT_EQ(ask(), std::make_pair(std::string("secret"), c.warned ? warning : "")) << mode;
        // Said once in a run, not again at each retry.
        EXPECT_EQ(ask(), std::make_pair(std::string("secret"), std::string())) << mode;
    }
}

TEST_F(Password, FailuresGiveNoPasswordAndDoNotCount)
{
    write("");
    EXPECT_EQ(ask(), std::make_pair(std::string("<none>"),
                                    std::string("Could not read password from file\n")));
    unlink(path.c_str());
    EXPECT_EQ(ask(), std::make_pair(std::string("<none>"),
                                    std::string("Could not open password file for reading\n")));
    free(password_file);
    password_file = strdup("/tmp"); // a directory opens but cannot be read
    EXPECT_EQ(ask().second, "Could not read password from file\n");
    EXPECT_EQ(password_tries, 0);
}

TEST_F(Password, OneStaticBufferWipedAfterUse)
{
    write("first\n");
    const char *one = password_callback("");
    EXPECT_STREQ(one, "first");
    write("changed\n");
    const char *two = password_callback("");
    EXPECT_EQ(one, two);
    EXPECT_STREQ(two, "changed"); // read afresh at every request
    clear_password();
    EXPECT_STREQ(two, "");
}

TEST_F(Password, AFourthRequestEndsTheProgram)
{
    write("wrong\n");
    EXPECT_EXIT(
        {
            for (int i = 0; i < 3; i++)
                if (!password_callback(""))
                    exit(9);
            password_callback("");
        },
        testing::ExitedWithCode(1), "^Incorrect password\n$");
}

TEST_F(Password, NoPasswordFileAndNoTerminalEndsTheProgram)
{
    free(password_file);
    password_file = nullptr;
    // Standard input is no terminal here, whatever runs the test.
    EXPECT_EXIT(
        {
            freopen("/dev/null", "r", stdin);
            password_callback("");
        },
        testing::ExitedWithCode(1),
        "^Need password file for authentication: without a terminal to type the password at, "
        "give it with --pass-file\n$");
}

} // namespace
