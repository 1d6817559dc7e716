"""sealprint in German and Russian, in a UTF-8 and an 8-bit locale, and in
English when no catalogue matches. The build's catalogues are laid over the
directory the program reads, for the run only."""

import os
import tempfile

import pytest

from programs import binary, run
from overlay import overlaid
from sealprint import JOBS, catalogue_dir

CATALOGUES = "/usr/share/tevra/translations"


def translated(server, args, locale_env, tmp_path, stdin=b""):
    argv = overlaid([binary("sealprint")] + list(args), {CATALOGUES: catalogue_dir()},
                    workdir=tempfile.mkdtemp(dir=str(tmp_path)))
    env = server.env()
    del env["LC_ALL"]
    env.update(locale_env)
    result = run(argv, env, stdin=stdin)
    return result.stdout, result.stderr, result.status


GERMAN_LIST = "Aufträge, die auf den Druck warten:"


@pytest.mark.parametrize("locale_env,expected", [
    ({"LC_ALL": "de_DE.UTF-8"}, "de"),
    ({"LC_ALL": "", "LC_MESSAGES": "de_DE.UTF-8", "LANG": "ru_RU.UTF-8"}, "de"),
    ({"LANG": "de_DE.UTF-8"}, "de"),
    ({"LC_ALL": "ru_RU.UTF-8", "LANG": "de_DE.UTF-8"}, "ru"),
    ({"LC_ALL": "C", "LANG": "de_DE.UTF-8"}, "en"),
    ({"LC_ALL": "fr_FR.UTF-8"}, "en"),
])
def test_language_follows_the_environment(simserver, tmp_path, locale_env, expected):
    server = simserver({"jobs": JOBS})
    out, err, status = translated(server, ["-l"], locale_env, tmp_path=tmp_path)
    assert (err, status) == (b"", 0)
    first = out.decode("utf-8", errors="replace").split("\n")[0]
    assert first == {"de": GERMAN_LIST, "ru": "Задания, ожидающие печати:",
                     "en": "Jobs waiting to be printed:"}[expected]


def test_german_table_and_dialogue(simserver, tmp_path):
    server = simserver({"jobs": JOBS})
    out, err, status = translated(server, [], {"LC_ALL": "de_DE.UTF-8"},
                                  stdin=b"17\nI\nP\nW\n\n", tmp_path=tmp_path)
    text = out.decode("utf-8")
    assert ("| Auftrag  | Eigentümer                   | Name                                     "
            "| Gesamtgröße |\n") in text
    assert "Auftrags-ID zum Markieren wählen: MAC-Inventarnummer eingeben: " in text
    assert text.endswith("Auftrag #17 wird markiert...\nAbgeleitete Auftrags-IDs: .\n")
    assert (err, status) == (b"", 0)
    assert server.job(17)["mac-distribution"] == ["Nicht angegeben"]


@pytest.mark.parametrize("locale", ["ru_RU.UTF-8", "ru_RU.KOI8-R"])
def test_russian_in_the_locales_encoding(simserver, tmp_path, locale):
    encoding = "koi8_r" if locale.endswith("KOI8-R") else "utf-8"
    server = simserver({"jobs": [JOBS[3]]})
    out, err, status = translated(server, ["-d"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (out, err, status) == ("Нет ожидающих заданий.\n".encode(encoding), b"", 0)

    out, err, status = translated(server, ["-l", "x"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (out, err, status) == (b"", "Неверный номер задания\n".encode(encoding), 1)


def test_russian_failure_line_of_the_client(simserver, tmp_path):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Release-Job",
                                                  "status": "client-error-not-possible"}]})
    out, err, status = translated(server, ["-r", "18"], {"LC_ALL": "ru_RU.KOI8-R"},
                                  tmp_path=tmp_path)
    lines = err.decode("koi8_r").splitlines()
    assert (out, status, len(lines)) == (b"", 1, 2)
    assert lines[0].startswith("Ошибка при выполнении запроса: ")
    assert lines[1] == "Не удалось освободить задание"


def test_german_help_texts(simserver, tmp_path):
    server = simserver({"jobs": JOBS})
    out, err, status = translated(server, ["--help"], {"LC_ALL": "de_DE.UTF-8"},
                                  tmp_path=tmp_path)
    text = out.decode("utf-8")
    assert status == 0
    for description in ("Auftrag markieren.", "Auftrag freigeben.",
                        "Wartende Aufträge auf dem Bildschirm ausgeben.",
                        "Angehaltenen Auftrag löschen."):
        assert description in text


# The argument's help and the table's heading are translated apart.
@pytest.mark.parametrize("locale,argument,heading", [
    ("de_DE.UTF-8", "Nummer des Auftrags", "| Auftrag  |"),
    ("ru_RU.UTF-8", "Номер задания", "| Задание  |"),
])
def test_job_number_argument_and_heading(simserver, tmp_path, locale, argument, heading):
    server = simserver({"jobs": JOBS})
    out, err, status = translated(server, ["--help"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (err, status) == (b"", 0)
    [line] = [l for l in out.decode().splitlines() if l.strip().startswith("jobid")]
    assert line.split(None, 1)[1] == argument
    out, err, status = translated(server, ["-l"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (err, status) == (b"", 0)
    assert out.decode().splitlines()[2].startswith(heading)


QT_CATALOGUE = "/usr/share/qt5/translations/qtbase_de.qm"


@pytest.mark.parametrize("locale,usage,unknown", [
    ("de_DE.UTF-8", "Aufruf: ", "sealprint: Unbekannte Option 'bogus'.\n"),
    ("ru_RU.UTF-8", "Использование: ", "sealprint: Неизвестный параметр «bogus».\n"),
])
def test_qt_parser_texts_come_from_qts_catalogue(simserver, tmp_path, locale, usage, unknown):
    if not os.path.exists(QT_CATALOGUE):
        pytest.skip("Qt's catalogues are not installed (qttranslations5-l10n)")
    server = simserver()
    out, err, status = translated(server, ["--help"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (out.decode("utf-8").startswith(usage), err, status) == (True, b"", 0)
    out, err, status = translated(server, ["--bogus"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (out, err.decode("utf-8"), status) == (b"", unknown, 1)
    assert server.operations() == []


@pytest.mark.parametrize("locale", ["de_DE.UTF-8", "ru_RU.UTF-8", "ru_RU.KOI8-R"])
def test_translated_headings_fit_their_columns(simserver, tmp_path, locale):
    server = simserver({"jobs": JOBS})
    out, err, status = translated(server, ["-l"], {"LC_ALL": locale}, tmp_path=tmp_path)
    assert (err, status) == (b"", 0)
    lines = out.decode("koi8_r" if locale.endswith("KOI8-R") else "utf-8").split("\n")
    border, header = lines[1], lines[2]
    assert len(header) == len(border) == 100
    # Every separator of the heading line stands over one of the border.
    assert [i for i, c in enumerate(header) if c == "|"] == \
        [i for i, c in enumerate(border) if c == "+"]


@pytest.mark.parametrize("language", ["de", "ru"])
def test_catalogue_sources_are_complete(language):
    import os
    import re
    import xml.etree.ElementTree as ET

    path = os.path.join(os.path.dirname(__file__), "..", "..", "sealprint", "translations",
                        "sealprint_%s.ts" % language)
    contexts = ET.parse(path).getroot().findall("context")
    assert sorted(c.findtext("name") for c in contexts) == ["CupsClient", "JobMarker", "WatchConsole"]
    for context in contexts:
        for message in context.findall("message"):
            source = message.findtext("source")
            translation = message.find("translation")
            assert translation.get("type") is None and translation.text, source
            # Every placeholder survives the translation.
            assert sorted(re.findall(r"%\d", translation.text)) == sorted(re.findall(r"%\d", source))
            if language == "ru":
                # Shows in the 8-bit locale too, and as no C1 control there.
                encoded = translation.text.encode("koi8_r")
                assert not any(0x80 <= b <= 0x9f for b in encoded), source


@pytest.mark.parametrize("locale,encoding,released,refused,unknown", [
    ("de_DE.UTF-8", "utf-8", "Auftrag 18 (bob, notes.txt) wartet nicht mehr auf den Druck",
     "Der Server lehnt Abonnements ab: die angehaltenen Aufträge werden alle 10 Sekunden "
     "neu gelesen",
     "Unbekannter Befehl: x (? listet die Befehle auf)"),
    ("ru_RU.KOI8-R", "koi8-r", "Задание 18 (bob, notes.txt) больше не ожидает печати",
     "Сервер не принимает подписки: задержанные задания читаются заново раз в 10 с",
     "Неизвестная команда: x (? выводит список команд)"),
])
def test_watch_console_in_the_operators_language(simserver, tmp_path, locale, encoding,
                                                  released, refused, unknown):
    server = simserver({"jobs": JOBS, "faults": [{"operation": "Create-Printer-Subscriptions",
                                                  "status": "server-error-operation-not-supported"}]})
    out, err, status = translated(server, ["-w"], {"LC_ALL": locale}, tmp_path=tmp_path,
                                  stdin=b"x\nr 18\n")
    assert out.decode(encoding).endswith("\n" + released + "\n")
    assert err.decode(encoding) == refused + "\n" + unknown + "\n"
    assert status == 0
