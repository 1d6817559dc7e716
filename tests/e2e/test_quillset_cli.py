"""quillset's command line: help, version, errors before connecting, the
connection, and translated runs."""

import socket
import subprocess

import pytest

from programs import binary, run
from overlay import overlaid
from simserver import accounting
from quillset import HINT, assert_result, catalogue_dir, quillset

HELP = """Usage: quillset [OPTION]... [attributes...]
Where options are:
  -H, --host     Connect to the named server and port.
  -E, --ssl      Use SSL when connect.
  -u, --user     Set username for connect.
  -j, --job      Specify job identifier; prints all attributes without -q,-s,-m options.
  -p, --printer  Specify printer name; prints all attributes without -q,-s options.
  -q, --query    Prints job/printer attribute; job identifier/printer name should be specified by -j/-p option.
  -s, --set      Set job/printer attributes; job identifier/printer name should be specified by -j/-p option.
  -l, --list     Print waiting jobs on screen.
  --watch        With -l: one line for each job that starts or stops waiting, until interrupted.
  -m, --mark     Send mark command to CUPS; job identifier should be specified by -j option.
  --pass-file    Password file for CUPS authentication.
  --json         Write what was read as JSON.
  -v, --version  Print version and exit.
  -h, --help     Print this help and exit.
Attributes are:
  name=value     for set attributes operation.
Or:
  name           for get attributes operation.
"""


@pytest.fixture
def server(simserver):
    return simserver({"jobs": [{"id": 17, "name": "report.odt", "owner": "alice"}]})


@pytest.mark.parametrize("args", [["-h"], ["--help"], ["--he"], ["-j", "17", "-h", "-x"]])
def test_help(server, args):
    assert_result(quillset(server, *args), 0, stdout=HELP)
    assert server.requests(include_challenges=True) == []


@pytest.mark.parametrize("args", [["-v"], ["--version"], ["--vers", "--bogus"]])
def test_version(server, args):
    assert_result(quillset(server, *args), 0, stdout="1.0\n")


NOTHING = ("Nothing to do: name a job with -j or a printer with -p, or list the held jobs "
           "with -l\n")
INVALID_JOB = 'Invalid job ID "%s": a whole number from 1 up is expected\n'


@pytest.mark.parametrize("args, complaint", [
    ([], NOTHING),
    (["-q", "job-name"], "Options -s and -q need a job (-j) or a printer (-p)\n"),
    (["-l", "-s", "copies=2"], "Options -s and -q need a job (-j) or a printer (-p)\n"),
    (["-s", "copies=2", "-m", "-u", "admin", "-E"],
     "Option -m only marks the job given with -j; it cannot be combined with -s, -q or -p\n"),
    (["-j", "17", "-s", "copies=2", "-m"],
     "Option -m only marks the job given with -j; it cannot be combined with -s, -q or -p\n"),
    (["-m", "-j", "17", "-q", "job-name"],
     "Option -m only marks the job given with -j; it cannot be combined with -s, -q or -p\n"),
    (["-m"], "Option -m needs the job to mark, given with -j\n"),
    (["-l", "-m"], "Option -m needs the job to mark, given with -j\n"),
    (["-u", "admin", "-E"], NOTHING),
    (["-j", "-1"], INVALID_JOB % "-1"),
    (["-j", "abc"], INVALID_JOB % "abc"),
    (["-j", "-5", "-m"], INVALID_JOB % "-5"),
    (["-j", "0"], INVALID_JOB % "0"),
    (["-x"], "invalid option"),
    (["--bogus", "-h"], "unrecognized option"),
    (["-j"], "requires an argument"),
    (["-p"], "requires an argument"),
    (["--pass"], "requires an argument"),
    # Outside a 32-bit job number: would name another job if cut.
    (["-j", "4294967313", "-s", "mac-inv-num=1"], INVALID_JOB % "4294967313"),
    (["-j", "2147483648"], INVALID_JOB % "2147483648"),
    (["-j", "-2147483649", "-m"], INVALID_JOB % "-2147483649"),
])
def test_command_line_errors_give_the_hint_and_send_nothing(server, args, complaint):
    result = quillset(server, *args)
    assert result.status == 2
    assert result.stdout == b""
    err = result.err
    assert err.endswith(HINT)
    if complaint.endswith("\n"):
        assert err == complaint + HINT
    else:
        assert complaint in err
    assert server.requests(include_challenges=True) == []
    assert server.job(17)["job-name"] == ["report.odt"]


def test_missing_password_file_ends_before_connecting(server):
    assert_result(quillset(server, "-j", "17", "--pass-file", "/nonexistent/pw"), 2,
                  stderr="File '/nonexistent/pw' does not exists: No such file or directory\n")
    assert server.requests(include_challenges=True) == []


SERVER_HINT = "Name the print server with -H HOST[:PORT] or in the CUPS_SERVER variable\n"


def test_server_that_is_not_there(server):
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    result = quillset(server, "-l", CUPS_SERVER="127.0.0.1:%d" % port)
    # The true reason, not the library's "Host is down".
    assert_result(result, 2, stderr='Unable to connect to server "127.0.0.1" on port %d - '
                                    'Connection refused\n' % port + SERVER_HINT)


def test_local_socket_that_is_not_there(server, tmp_path):
    # A local socket has no port to name.
    path = str(tmp_path / "cups.sock")
    result = quillset(server, "-l", CUPS_SERVER=path)
    assert_result(result, 2, stderr='Unable to connect to server "%s" - '
                                    'No such file or directory\n' % path + SERVER_HINT)


def test_host_option_overrides_the_environment(server):
    result = quillset(server, "-H", server.address, "-j", "17", "-q", "job-name",
                      CUPS_SERVER="127.0.0.1:1")
    assert_result(result, 0, stdout="job-name=report.odt\n")


def test_user_option_names_the_requesting_user(server):
    assert quillset(server, "-u", "marker", "-j", "17", "-q", "x").status == 0
    [request] = server.requests()
    [user] = [a for a in request["attributes"] if a["name"] == "requesting-user-name"]
    assert user["values"] == ["marker"]


def test_ssl_option_requires_encryption(server):
    # The simulated server speaks plain HTTP only, so requiring TLS fails.
    result = quillset(server, "-E", "-j", "17")
    assert result.status == 2
    assert result.stdout == b""
    assert result.err.startswith(
        'Unable to connect to server "127.0.0.1" on port %d - ' % server.port)
    assert server.requests() == []


def translated(server, lang, locale, *args):
    argv = overlaid([binary("quillset")] + list(args),
                    {"/usr/share/locale/%s/LC_MESSAGES" % lang: catalogue_dir(lang)})
    return run(argv, env=server.env(LC_ALL=locale), timeout=90)


def test_german(simserver):
    server = simserver({"jobs": [{"id": 17, "name": "Bericht", "owner": "anna", "state": 4,
                                  "job-k-octets": 2}]})
    result = translated(server, "de", "de_DE.UTF-8", "-h")
    assert result.status == 0
    out = result.out
    assert out.startswith("Aufruf: quillset [OPTION]... [Attribute...]\nOptionen:\n")
    assert "  -l, --list     Wartende Aufträge auf dem Bildschirm ausgeben.\n" in out

    result = translated(server, "de", "de_DE.UTF-8", "-l")
    assert_result(result, 0, stdout=(
        "Aufträge, die auf den Druck warten:\n"
        "+----------+------------------------------+------------------------------------------+-------------+\n"
        "| Auftrag  | Eigentümer                   | Name                                     | Gesamtgröße |\n"
        "+----------+------------------------------+------------------------------------------+-------------+\n"
        "| 17       | anna                         | Bericht                                  | 2048        |\n"
        "+----------+------------------------------+------------------------------------------+-------------+\n"))

    result = translated(server, "de", "de_DE.UTF-8", "-q", "x")
    assert_result(result, 2, stderr="Die Optionen -s und -q brauchen einen Auftrag (-j) oder "
                                    "einen Drucker (-p)\n"
                                    "„quillset --help“ liefert weitere Informationen.\n")


def test_russian(simserver):
    server = simserver({"jobs": [accounting({"id": 17, "state": 4, "mac-job-mac": "SECRET:1"})],
                        "faults": [{"operation": "MAC-Mark-Job",
                                    "status": "client-error-not-possible"}]})
    result = translated(server, "ru", "ru_RU.UTF-8", "-l")
    assert result.status == 0
    lines = result.out.splitlines()
    assert lines[0] == "Задания, ожидающие маркировки:"
    assert lines[2] == ("| Задание  | Владелец                     | Имя      "
                        "                                | Размер      |")
    assert lines[4].startswith("| 17       | <скрыто>                     | <скрыто>")

    result = translated(server, "ru", "ru_RU.UTF-8", "-m", "-j", "17")
    assert result.status == 2
    assert result.stdout == b""
    assert result.err.startswith("Ошибка при выполнении запроса: ")

    result = translated(server, "ru", "ru_RU.UTF-8", "-j", "1", "--pass-file", "/nonexistent")
    assert result.status == 2
    assert result.stdout == b""
    # The system's error text follows, in Russian where libc has it.
    assert result.err.startswith("Файл «/nonexistent» не существует: ")


def test_a_catalogue_cannot_inject_a_format(simserver, tmp_path):
    """Texts without arguments are written as they stand, so conversions in a
    (hostile or broken) translation are shown, not carried out."""
    po = tmp_path / "quillset.po"
    po.write_text('msgid ""\nmsgstr "Content-Type: text/plain; charset=UTF-8\\n"\n\n'
                  'msgid "Jobs waiting to be printed:\\n"\nmsgstr "%s%s%s%n %d\\n"\n\n'
                  'msgid "Need password file for authentication: without a terminal to type the '
                  'password at, give it with --pass-file\\n"\nmsgstr "%n%s%p\\n"\n\n'
                  'msgid "Where options are:\\n"\nmsgstr "%x%x%x\\n"\n', encoding="utf-8")
    catalogue = tmp_path / "LC_MESSAGES"
    catalogue.mkdir()
    subprocess.run(["msgfmt", "-o", str(catalogue / "quillset.mo"), str(po)], check=True,
                   timeout=30)

    def hostile(server, *args):
        argv = overlaid([binary("quillset")] + list(args),
                        {"/usr/share/locale/de/LC_MESSAGES": str(catalogue)})
        return run(argv, env=server.env(LC_ALL="de_DE.UTF-8"), timeout=90)

    server = simserver({"jobs": [{"id": 17, "name": "a", "owner": "b"}],
                        "auth": {"user": "admin", "password": "pw",
                                 "operations": ["Get-Job-Attributes"]}})
    result = hostile(server, "-l")
    assert result.status == 0
    assert result.out.startswith("%s%s%s%n %d\n+---")

    result = hostile(server, "-h")
    assert result.status == 0
    assert "\n%x%x%x\n" in result.out

    result = hostile(server, "-j", "17")
    assert_result(result, 1, stderr="%n%s%p\n")


# gettext writes the catalogue's texts in the locale's encoding (KOI8-R has
# no guillemets: it transliterates them); the option name is server-side text
# the same way.
@pytest.mark.parametrize("locale,encoding,quotes", [("ru_RU.UTF-8", "utf-8", "«»"),
                                                    ("ru_RU.KOI8-R", "koi8_r", ["<<", ">>"])])
def test_russian_refusal_in_the_locales_encoding(simserver, locale, encoding, quotes):
    server = simserver({"jobs": [{"id": 17, "state": 4}]})
    result = translated(server, "ru", locale, "-j", "17", "-s", "job-id=5")
    assert result.status == 2
    assert result.stdout == b""
    assert result.stderr == ("Параметр %sjob-id%s не является атрибутом задания и не отправлен\n"
                             "Нет атрибутов задания для установки; ничего не отправлено\n"
                             % (quotes[0], quotes[1])).encode(encoding)
    assert server.requests(include_challenges=True) == []


@pytest.mark.parametrize("locale,encoding,quotes", [("ru_RU.UTF-8", "utf-8", "«»"),
                                                    ("ru_RU.KOI8-R", "koi8_r", ["<<", ">>"])])
def test_russian_bare_name_refusal_names_the_typed_text(simserver, locale, encoding, quotes):
    # The name was typed in the locale's encoding and is shown back in it.
    server = simserver({"jobs": [{"id": 17, "state": 4}]})
    result = translated(server, "ru", locale, "-j", "17",
                        "-s", "job-name=мой отчёт".encode(encoding))
    assert result.status == 2
    assert result.stdout == b""
    assert result.stderr == (
        "У параметра %sотчёт%s в -s нет значения: пишите имя=значение, а значение с пробелами "
        "заключайте в кавычки внутри аргумента, например -s \"job-name='мой отчёт'\"\n"
        "Для дополнительной информации введите %squillset --help%s.\n"
        % (quotes[0], quotes[1], quotes[0], quotes[1])).encode(encoding)
    assert server.requests(include_challenges=True) == []


def test_german_printer_that_does_not_exist(simserver):
    server = simserver({"jobs": []})
    result = translated(server, "de", "de_DE.UTF-8", "-p", "nosuch", "-s", "printer-info=x")
    assert_result(result, 2, stderr="Drucker „nosuch“ existiert nicht auf dem Server; es wurde "
                                    "kein Attribut gesetzt\n")
    assert server.operations() == ["Get-Printer-Attributes"]
