// quillset's command line: arguments cut from the fuzzer's bytes at each
// zero byte, read into the process-wide state, the action chosen, and the
// state released again.
#include "FuzzInput.h"

#include <quillset/options.h>
#include <quillset/state.h>
#include <quillset/testsupport/state_reset.h>

#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    fuzz::silenceStandardOutput();
    std::vector<std::string> arguments = fuzz::splitArguments(data, size, 64);
    std::vector<char *> argv;
    std::string program = "quillset";
    argv.push_back(program.data());
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    reset_state();
    program_path = argv[0];
    if (parse_options(static_cast<int>(argv.size() - 1), argv.data()) == OPTIONS_CONTINUE)
        static_cast<void>(choose_action());
    reset_state();
    return 0;
}
