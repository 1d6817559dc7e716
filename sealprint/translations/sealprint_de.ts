<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CupsClient</name>
    <message>
        <location filename="../client/CupsClient.cpp" line="+105"/>
        <source>Unable to connect to server:</source>
        <translation>Verbindung zum Server nicht möglich:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 on port %2: %3</source>
        <translation>%1 auf Port %2: %3</translation>
    </message>
    <message>
        <location line="+203"/>
        <source>The server&apos;s answer ended early</source>
        <translation>Die Antwort des Servers endete vorzeitig</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The server&apos;s answer is not a valid IPP message</source>
        <translation>Die Antwort des Servers ist keine gültige IPP-Nachricht</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Can not do request:</source>
        <translation>Anfrage kann nicht ausgeführt werden:</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>The server&apos;s answer is too large</source>
        <translation>Die Antwort des Servers ist zu groß</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Error while requesting:</source>
        <translation>Fehler bei der Anfrage:</translation>
    </message>
</context>
<context>
    <name>JobMarker</name>
    <message>
        <location filename="../UnlistedJob.cpp" line="+27"/>
        <source>Job %1 does not exist</source>
        <translation>Auftrag %1 existiert nicht</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Job %1 is already marked</source>
        <translation>Auftrag %1 ist bereits markiert</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Job %1 needs no marking</source>
        <translation>Auftrag %1 braucht keine Markierung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 waits to be marked first</source>
        <translation>Auftrag %1 muss zuerst markiert werden</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 is not held</source>
        <translation>Auftrag %1 ist nicht angehalten</translation>
    </message>
    <message>
        <location filename="../HeldJobActions.cpp" line="+32"/>
        <source>Unable to release job</source>
        <translation>Auftrag kann nicht freigegeben werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was released with success</source>
        <translation>Auftrag %1 wurde erfolgreich freigegeben</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Deleting removes job %1 for good: it cannot be printed or brought back.</source>
        <translation>Löschen entfernt Auftrag %1 endgültig: er kann weder gedruckt noch wiederhergestellt werden.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete? [y/N]</source>
        <translation>Löschen? [j/N]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was not deleted</source>
        <translation>Auftrag %1 wurde nicht gelöscht</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unable to delete job</source>
        <translation>Auftrag kann nicht gelöscht werden</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was deleted with success</source>
        <translation>Auftrag %1 wurde erfolgreich gelöscht</translation>
    </message>
    <message>
        <location filename="../JobMarker.cpp" line="+27"/>
        <source>Resume job.</source>
        <translation>Auftrag freigeben.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mark job.</source>
        <translation>Auftrag markieren.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print waiting jobs on screen.</source>
        <translation>Wartende Aufträge auf dem Bildschirm ausgeben.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete held job.</source>
        <translation>Angehaltenen Auftrag löschen.</translation>
    </message>
    <message>
        <location line="+295"/>
        <source>Job ID</source>
        <translation>Auftrag</translation>
    </message>
    <message>
        <location line="-248"/>
        <source>Unable to write to standard output:</source>
        <translation>Standardausgabe kann nicht geschrieben werden:</translation>
    </message>
    <message>
        <location line="+110"/>
        <location line="+126"/>
        <source>Invalid job ID</source>
        <translation>Ungültige Auftrags-ID</translation>
    </message>
    <message>
        <location line="-76"/>
        <location filename="../WatchConsole.cpp" line="+114"/>
        <source>Could not get job list</source>
        <translation>Auftragsliste konnte nicht abgerufen werden</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>No jobs for marking</source>
        <translation>Keine Aufträge zum Markieren</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select job ID to mark:</source>
        <translation>Auftrags-ID zum Markieren wählen:</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>No jobs for printing</source>
        <translation>Keine Aufträge zum Drucken</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Choose job ID to print:</source>
        <translation>Auftrags-ID zum Drucken wählen:</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Jobs waiting to be printed:</source>
        <translation>Aufträge, die auf den Druck warten:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Jobs waiting to be marked:</source>
        <translation>Aufträge, die auf Markierung warten:</translation>
    </message>
    <message>
        <location line="-212"/>
        <location line="+141"/>
        <location filename="../WatchConsole.cpp" line="+305"/>
        <source>No waiting jobs.</source>
        <translation>Keine wartenden Aufträge.</translation>
    </message>
    <message>
        <location line="-234"/>
        <source>Stay open: show each job that starts or stops waiting, and take commands (? lists them).</source>
        <translation>Geöffnet bleiben: jeden Auftrag melden, der zu warten beginnt oder aufhört, und Befehle annehmen (? listet sie auf).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Send and delete without asking first at a terminal.</source>
        <translation>Am Terminal ohne Rückfrage senden und löschen.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Job ID</source>
        <comment>the job number argument in the help</comment>
        <translation>Nummer des Auftrags</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Only one job can be marked at a time</source>
        <translation>Es kann nur ein Auftrag auf einmal markiert werden</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Options %1 and %2 cannot be used together</source>
        <translation>Die Optionen %1 und %2 können nicht zusammen verwendet werden</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Option -w takes no job number</source>
        <translation>Option -w nimmt keine Auftragsnummer</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Choose job ID to delete:</source>
        <translation>Auftrags-ID zum Löschen wählen:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Nothing was done</source>
        <translation>Es wurde nichts getan</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Invalid job ID: %1</source>
        <translation>Ungültige Auftrags-ID: %1</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Owner</source>
        <translation>Eigentümer</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Total Size</source>
        <translation>Gesamtgröße</translation>
    </message>
    <message>
        <location filename="../Confirmation.cpp" line="+22"/>
        <source>y</source>
        <comment>the short answer yes to a [y/N] question</comment>
        <translation>j</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>yes</source>
        <comment>the answer yes to a [y/N] question</comment>
        <translation>ja</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../JobMarker.cpp" line="+1"/>
        <location filename="../WatchConsole.cpp" line="-219"/>
        <source>&lt;hidden&gt;</source>
        <translation>&lt;verborgen&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1, owner %2: %3</source>
        <translation>Auftrag %1, Eigentümer %2: %3</translation>
    </message>
    <message>
        <location filename="../MarkJobDialogue.cpp" line="+37"/>
        <source>Enter MAC inventory number:</source>
        <translation>MAC-Inventarnummer eingeben:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MAC inventory number is empty</source>
        <translation>MAC-Inventarnummer ist leer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Enter job owner phone:</source>
        <translation>Telefonnummer des Auftragseigentümers eingeben:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Job owner phone is empty</source>
        <translation>Telefonnummer des Auftragseigentümers ist leer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enter workplace ID:</source>
        <translation>Arbeitsplatz-ID eingeben:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Workplace ID is empty</source>
        <translation>Arbeitsplatz-ID ist leer</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enter distribution list, addresses separated by &apos;^&apos;:</source>
        <translation>Verteiler eingeben, Adressen durch &apos;^&apos; getrennt:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Not specified</source>
        <translation>Nicht angegeben</translation>
    </message>
    <message>
        <location line="+110"/>
        <location filename="../UnlistedJob.cpp" line="-16"/>
        <source>Unable to get job attribues</source>
        <translation>Auftragsattribute können nicht abgerufen werden</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+13"/>
        <source>Job %1 is no longer waiting to be marked</source>
        <translation>Auftrag %1 wartet nicht mehr auf Markierung</translation>
    </message>
    <message>
        <location line="-107"/>
        <source>MAC inventory number: %1</source>
        <translation>MAC-Inventarnummer: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job owner phone: %1</source>
        <translation>Telefonnummer des Auftragseigentümers: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Workplace ID: %1</source>
        <translation>Arbeitsplatz-ID: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Distribution list: %1</source>
        <translation>Verteiler: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send? [y/N]</source>
        <translation>Senden? [j/N]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing was sent</source>
        <translation>Es wurde nichts gesendet</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The server did not show the name of job %1; it is left as the server holds it</source>
        <translation>Der Server hat den Namen von Auftrag %1 nicht gezeigt; er bleibt, wie der Server ihn hält</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Attribute with name &apos;%1&apos; is not defined</source>
        <translation>Attribut mit dem Namen &apos;%1&apos; ist nicht definiert</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Setting missing &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>Fehlendes &apos;%1&apos; wird auf &apos;%2&apos; gesetzt</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Number of copies: %1</source>
        <translation>Anzahl der Kopien: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Setting job attributes...</source>
        <translation>Auftragsattribute werden gesetzt...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to update job attributes.</source>
        <translation>Auftragsattribute können nicht aktualisiert werden.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Setting job MAC attributes...</source>
        <translation>MAC-Attribute des Auftrags werden gesetzt...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to set job MAC attributes.</source>
        <translation>MAC-Attribute des Auftrags können nicht gesetzt werden.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Markering job #%1...</source>
        <translation>Auftrag #%1 wird markiert...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Could not send marking command to CUPS.</source>
        <translation>Markierungsbefehl konnte nicht an CUPS gesendet werden.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Derived Job ID&apos;s: %1.</source>
        <translation>Abgeleitete Auftrags-IDs: %1.</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Job %1 was marked; its accounting values could not be checked, as the server did not show them</source>
        <translation>Auftrag %1 wurde markiert; seine Abrechnungswerte konnten nicht geprüft werden, da der Server sie nicht gezeigt hat</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Job %1 was marked and its marking checked; its derived jobs were not listed.</source>
        <translation>Auftrag %1 wurde markiert und seine Markierung geprüft; seine abgeleiteten Aufträge wurden nicht aufgelistet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1 was marked and its marking checked.</source>
        <translation>Auftrag %1 wurde markiert und seine Markierung geprüft.</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>The answer to &apos;%1&apos; is not valid text in the locale&apos;s character set %2; set LC_ALL or LANG to the locale it is written in. Nothing was sent.</source>
        <translation>Die Antwort auf „%1“ ist kein gültiger Text im Zeichensatz %2 der Locale; setzen Sie LC_ALL oder LANG auf die Locale, in der sie geschrieben ist. Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Answer holds a control character (U+%1): nothing was sent</source>
        <translation>Antwort enthält ein Steuerzeichen (U+%1): nichts wurde gesendet</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Answer is too long: at most %1 bytes are allowed</source>
        <translation>Antwort zu lang: höchstens %1 Bytes sind erlaubt</translation>
    </message>
    <message>
        <location line="-128"/>
        <source>Job %1 was marked, but its accounting values could not be read back</source>
        <translation>Auftrag %1 wurde markiert, aber seine MAC-Werte konnten nicht zurückgelesen werden</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Another operator changed job %1 meanwhile: its accounting values are not those sent</source>
        <translation>Ein anderer Bediener hat Auftrag %1 inzwischen geändert: seine MAC-Werte sind nicht die gesendeten</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Interrupted by %1</source>
        <translation>Unterbrochen durch %1</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The name and copies of job %1 were written; its accounting values and the marking command were not sent.</source>
        <translation>Name und Kopienzahl von Auftrag %1 wurden geschrieben; seine MAC-Werte und der Markierungsbefehl wurden nicht gesendet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The name, copies and accounting values of job %1 were written; the marking command was not sent.</source>
        <translation>Name, Kopienzahl und MAC-Werte von Auftrag %1 wurden geschrieben; der Markierungsbefehl wurde nicht gesendet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1 was marked; the marking was not checked and its derived jobs were not listed.</source>
        <translation>Auftrag %1 wurde markiert; die Markierung wurde nicht geprüft und seine abgeleiteten Aufträge wurden nicht aufgelistet.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Nothing was written to job %1.</source>
        <translation>In Auftrag %1 wurde nichts geschrieben.</translation>
    </message>
</context>
<context>
    <name>WatchConsole</name>
    <message>
        <location filename="../WatchConsole.cpp" line="-8"/>
        <source>Job %1 (%2, %3) joined the jobs waiting to be printed</source>
        <translation>Auftrag %1 (%2, %3) wartet jetzt auf den Druck</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) joined the jobs waiting to be marked</source>
        <translation>Auftrag %1 (%2, %3) wartet jetzt auf Markierung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) left the jobs waiting to be printed</source>
        <translation>Auftrag %1 (%2, %3) wartet nicht mehr auf den Druck</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) left the jobs waiting to be marked</source>
        <translation>Auftrag %1 (%2, %3) wartet nicht mehr auf Markierung</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>The server had lost the subscription (it has restarted): subscribed again, the held jobs are read again</source>
        <translation>Der Server hatte das Abonnement verloren (er wurde neu gestartet): neu abonniert, die angehaltenen Aufträge werden neu gelesen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server refuses subscriptions: the held jobs are read again every second</source>
        <translation>Der Server lehnt Abonnements ab: die angehaltenen Aufträge werden jede Sekunde neu gelesen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The server refuses subscriptions: the held jobs are read again every %1 seconds</source>
        <translation>Der Server lehnt Abonnements ab: die angehaltenen Aufträge werden alle %1 Sekunden neu gelesen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server does not answer (%1); asking again</source>
        <translation>Der Server antwortet nicht (%1); es wird weiter gefragt</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The server answers again: the held jobs are read again</source>
        <translation>Der Server antwortet wieder: die angehaltenen Aufträge werden neu gelesen</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Command m marks one job at a time</source>
        <translation>Befehl m markiert nur einen Auftrag auf einmal</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Command %1 needs a job number (? lists the commands)</source>
        <translation>Befehl %1 braucht eine Auftragsnummer (? listet die Befehle auf)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unknown command: %1 (? lists the commands)</source>
        <translation>Unbekannter Befehl: %1 (? listet die Befehle auf)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Invalid job ID: %1</source>
        <translation>Ungültige Auftrags-ID: %1</translation>
    </message>
    <message>
        <location line="+60"/>
        <source>Commands:
  m N     mark job N
  r N...  release the jobs for printing
  d N...  delete the jobs
  l       show the held jobs again
  ?       show this list
  q       end (as Ctrl-D does)</source>
        <translation>Befehle:
  m N     Auftrag N markieren
  r N...  die Aufträge zum Druck freigeben
  d N...  die Aufträge löschen
  l       die angehaltenen Aufträge erneut zeigen
  ?       diese Liste zeigen
  q       beenden (wie Strg-D)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Command (? lists them):</source>
        <translation>Befehl (? listet sie auf):</translation>
    </message>
</context>
</TS>
