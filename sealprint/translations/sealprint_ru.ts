<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CupsClient</name>
    <message>
        <location filename="../client/CupsClient.cpp" line="+105"/>
        <source>Unable to connect to server:</source>
        <translation>Не удалось подключиться к серверу:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 on port %2: %3</source>
        <translation>%1, порт %2: %3</translation>
    </message>
    <message>
        <location line="+203"/>
        <source>The server&apos;s answer ended early</source>
        <translation>Ответ сервера оборвался раньше времени</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The server&apos;s answer is not a valid IPP message</source>
        <translation>Ответ сервера не является корректным сообщением IPP</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Can not do request:</source>
        <translation>Не удалось выполнить запрос:</translation>
    </message>
    <message>
        <location line="-15"/>
        <source>The server&apos;s answer is too large</source>
        <translation>Ответ сервера слишком велик</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Error while requesting:</source>
        <translation>Ошибка при выполнении запроса:</translation>
    </message>
</context>
<context>
    <name>JobMarker</name>
    <message>
        <location filename="../UnlistedJob.cpp" line="+27"/>
        <source>Job %1 does not exist</source>
        <translation>Задание %1 не существует</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Job %1 is already marked</source>
        <translation>Задание %1 уже промаркировано</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Job %1 needs no marking</source>
        <translation>Задание %1 не требует маркировки</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 waits to be marked first</source>
        <translation>Задание %1 сначала должно быть промаркировано</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 is not held</source>
        <translation>Задание %1 не задержано</translation>
    </message>
    <message>
        <location filename="../HeldJobActions.cpp" line="+32"/>
        <source>Unable to release job</source>
        <translation>Не удалось освободить задание</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was released with success</source>
        <translation>Задание %1 успешно освобождено</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%1 bytes</source>
        <translation>%1 байт</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Deleting removes job %1 for good: it cannot be printed or brought back.</source>
        <translation>Удаление уничтожает задание %1 безвозвратно: его нельзя будет ни напечатать, ни восстановить.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete? [y/N]</source>
        <translation>Удалить? [д/Н]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was not deleted</source>
        <translation>Задание %1 не удалено</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Unable to delete job</source>
        <translation>Не удалось удалить задание</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job %1 was deleted with success</source>
        <translation>Задание %1 успешно удалено</translation>
    </message>
    <message>
        <location filename="../JobMarker.cpp" line="+27"/>
        <source>Resume job.</source>
        <translation>Возобновить задание.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mark job.</source>
        <translation>Промаркировать задание.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Print waiting jobs on screen.</source>
        <translation>Вывести ожидающие задания на экран.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Delete held job.</source>
        <translation>Удалить задержанное задание.</translation>
    </message>
    <message>
        <location line="+295"/>
        <source>Job ID</source>
        <translation>Задание</translation>
    </message>
    <message>
        <location line="-248"/>
        <source>Unable to write to standard output:</source>
        <translation>Не удалось записать в стандартный вывод:</translation>
    </message>
    <message>
        <location line="+110"/>
        <location line="+126"/>
        <source>Invalid job ID</source>
        <translation>Неверный номер задания</translation>
    </message>
    <message>
        <location line="-76"/>
        <location filename="../WatchConsole.cpp" line="+114"/>
        <source>Could not get job list</source>
        <translation>Не удалось получить список заданий</translation>
    </message>
    <message>
        <location line="+32"/>
        <source>No jobs for marking</source>
        <translation>Нет заданий для маркировки</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Select job ID to mark:</source>
        <translation>Выберите номер задания для маркировки:</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>No jobs for printing</source>
        <translation>Нет заданий для печати</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Choose job ID to print:</source>
        <translation>Выберите номер задания для печати:</translation>
    </message>
    <message>
        <location line="+70"/>
        <source>Jobs waiting to be printed:</source>
        <translation>Задания, ожидающие печати:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Jobs waiting to be marked:</source>
        <translation>Задания, ожидающие маркировки:</translation>
    </message>
    <message>
        <location line="-212"/>
        <location line="+141"/>
        <location filename="../WatchConsole.cpp" line="+305"/>
        <source>No waiting jobs.</source>
        <translation>Нет ожидающих заданий.</translation>
    </message>
    <message>
        <location line="-234"/>
        <source>Stay open: show each job that starts or stops waiting, and take commands (? lists them).</source>
        <translation>Оставаться открытой: сообщать о каждом задании, которое начинает или перестаёт ждать, и принимать команды (? выводит их список).</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Send and delete without asking first at a terminal.</source>
        <translation>Отправлять и удалять без подтверждения на терминале.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Job ID</source>
        <comment>the job number argument in the help</comment>
        <translation>Номер задания</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Only one job can be marked at a time</source>
        <translation>За один раз можно промаркировать только одно задание</translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Options %1 and %2 cannot be used together</source>
        <translation>Параметры %1 и %2 нельзя использовать вместе</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>Option -w takes no job number</source>
        <translation>Параметр -w не принимает номер задания</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>Choose job ID to delete:</source>
        <translation>Выберите номер задания для удаления:</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Nothing was done</source>
        <translation>Ничего не сделано</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Invalid job ID: %1</source>
        <translation>Неверный номер задания: %1</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Owner</source>
        <translation>Владелец</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>Имя</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Total Size</source>
        <translation>Размер</translation>
    </message>
    <message>
        <location filename="../Confirmation.cpp" line="+22"/>
        <source>y</source>
        <comment>the short answer yes to a [y/N] question</comment>
        <translation>д</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>yes</source>
        <comment>the answer yes to a [y/N] question</comment>
        <translation>да</translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../JobMarker.cpp" line="+1"/>
        <location filename="../WatchConsole.cpp" line="-219"/>
        <source>&lt;hidden&gt;</source>
        <translation>&lt;скрыто&gt;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1, owner %2: %3</source>
        <translation>Задание %1, владелец %2: %3</translation>
    </message>
    <message>
        <location filename="../MarkJobDialogue.cpp" line="+37"/>
        <source>Enter MAC inventory number:</source>
        <translation>Введите инвентарный номер MAC:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>MAC inventory number is empty</source>
        <translation>Инвентарный номер MAC пуст</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Enter job owner phone:</source>
        <translation>Введите телефон владельца задания:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Job owner phone is empty</source>
        <translation>Телефон владельца задания пуст</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enter workplace ID:</source>
        <translation>Введите идентификатор рабочего места:</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Workplace ID is empty</source>
        <translation>Идентификатор рабочего места пуст</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Enter distribution list, addresses separated by &apos;^&apos;:</source>
        <translation>Введите список рассылки, адреса через &apos;^&apos;:</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Not specified</source>
        <translation>Не указан</translation>
    </message>
    <message>
        <location line="+110"/>
        <location filename="../UnlistedJob.cpp" line="-16"/>
        <source>Unable to get job attribues</source>
        <translation>Не удалось получить атрибуты задания</translation>
    </message>
    <message>
        <location line="-14"/>
        <location line="+13"/>
        <source>Job %1 is no longer waiting to be marked</source>
        <translation>Задание %1 больше не ожидает маркировки</translation>
    </message>
    <message>
        <location line="-107"/>
        <source>MAC inventory number: %1</source>
        <translation>Инвентарный номер MAC: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Job owner phone: %1</source>
        <translation>Телефон владельца задания: %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Workplace ID: %1</source>
        <translation>Идентификатор рабочего места: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Distribution list: %1</source>
        <translation>Список рассылки: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Send? [y/N]</source>
        <translation>Отправить? [д/Н]</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing was sent</source>
        <translation>Ничего не отправлено</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The server did not show the name of job %1; it is left as the server holds it</source>
        <translation>Сервер не показал имя задания %1; оно остаётся таким, как хранится на сервере</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Attribute with name &apos;%1&apos; is not defined</source>
        <translation>Атрибут с именем &apos;%1&apos; не определён</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Setting missing &apos;%1&apos; to &apos;%2&apos;</source>
        <translation>Отсутствующему &apos;%1&apos; присваивается &apos;%2&apos;</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Number of copies: %1</source>
        <translation>Число копий: %1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Setting job attributes...</source>
        <translation>Установка атрибутов задания...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to update job attributes.</source>
        <translation>Не удалось обновить атрибуты задания.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Setting job MAC attributes...</source>
        <translation>Установка атрибутов MAC задания...</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unable to set job MAC attributes.</source>
        <translation>Не удалось установить атрибуты MAC задания.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Markering job #%1...</source>
        <translation>Маркировка задания #%1...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Could not send marking command to CUPS.</source>
        <translation>Не удалось отправить команду маркировки в CUPS.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Derived Job ID&apos;s: %1.</source>
        <translation>Номера производных заданий: %1.</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Job %1 was marked; its accounting values could not be checked, as the server did not show them</source>
        <translation>Задание %1 промаркировано; его учётные значения проверить не удалось: сервер их не показал</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>Job %1 was marked and its marking checked; its derived jobs were not listed.</source>
        <translation>Задание %1 маркировано, маркировка проверена; производные задания не выведены.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1 was marked and its marking checked.</source>
        <translation>Задание %1 маркировано, маркировка проверена.</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>The answer to &apos;%1&apos; is not valid text in the locale&apos;s character set %2; set LC_ALL or LANG to the locale it is written in. Nothing was sent.</source>
        <translation>Ответ на &quot;%1&quot; не является корректным текстом в кодировке локали %2; задайте в LC_ALL или LANG локаль, в которой он написан. Ничего не отправлено.</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Answer holds a control character (U+%1): nothing was sent</source>
        <translation>Ответ содержит управляющий символ (U+%1): ничего не отправлено</translation>
    </message>
    <message>
        <location line="-10"/>
        <source>Answer is too long: at most %1 bytes are allowed</source>
        <translation>Ответ слишком длинный: допускается не более %1 байт</translation>
    </message>
    <message>
        <location line="-128"/>
        <source>Job %1 was marked, but its accounting values could not be read back</source>
        <translation>Задание %1 маркировано, но его значения MAC не удалось прочитать обратно</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Another operator changed job %1 meanwhile: its accounting values are not those sent</source>
        <translation>Другой оператор тем временем изменил задание %1: его значения MAC не совпадают с отправленными</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Interrupted by %1</source>
        <translation>Прервано сигналом %1</translation>
    </message>
    <message>
        <location line="+28"/>
        <source>The name and copies of job %1 were written; its accounting values and the marking command were not sent.</source>
        <translation>Имя и число копий задания %1 записаны; его значения MAC и команда маркировки не отправлены.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The name, copies and accounting values of job %1 were written; the marking command was not sent.</source>
        <translation>Имя, число копий и значения MAC задания %1 записаны; команда маркировки не отправлена.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Job %1 was marked; the marking was not checked and its derived jobs were not listed.</source>
        <translation>Задание %1 маркировано; маркировка не проверена, производные задания не выведены.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Nothing was written to job %1.</source>
        <translation>В задание %1 ничего не записано.</translation>
    </message>
</context>
<context>
    <name>WatchConsole</name>
    <message>
        <location filename="../WatchConsole.cpp" line="-8"/>
        <source>Job %1 (%2, %3) joined the jobs waiting to be printed</source>
        <translation>Задание %1 (%2, %3) теперь ожидает печати</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) joined the jobs waiting to be marked</source>
        <translation>Задание %1 (%2, %3) теперь ожидает маркировки</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) left the jobs waiting to be printed</source>
        <translation>Задание %1 (%2, %3) больше не ожидает печати</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Job %1 (%2, %3) left the jobs waiting to be marked</source>
        <translation>Задание %1 (%2, %3) больше не ожидает маркировки</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>The server had lost the subscription (it has restarted): subscribed again, the held jobs are read again</source>
        <translation>Сервер потерял подписку (он был перезапущен): подписка оформлена заново, задержанные задания читаются заново</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server refuses subscriptions: the held jobs are read again every second</source>
        <translation>Сервер не принимает подписки: задержанные задания читаются заново каждую секунду</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The server refuses subscriptions: the held jobs are read again every %1 seconds</source>
        <translation>Сервер не принимает подписки: задержанные задания читаются заново раз в %1 с</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server does not answer (%1); asking again</source>
        <translation>Сервер не отвечает (%1); запросы продолжаются</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The server answers again: the held jobs are read again</source>
        <translation>Сервер снова отвечает: задержанные задания читаются заново</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>Command m marks one job at a time</source>
        <translation>Команда m маркирует только одно задание за раз</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Command %1 needs a job number (? lists the commands)</source>
        <translation>Команде %1 нужен номер задания (? выводит список команд)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Unknown command: %1 (? lists the commands)</source>
        <translation>Неизвестная команда: %1 (? выводит список команд)</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Invalid job ID: %1</source>
        <translation>Неверный номер задания: %1</translation>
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
        <translation>Команды:
  m N     маркировать задание N
  r N...  освободить задания для печати
  d N...  удалить задания
  l       снова показать задержанные задания
  ?       показать этот список
  q       завершить (как Ctrl-D)</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Command (? lists them):</source>
        <translation>Команда (? выводит список):</translation>
    </message>
</context>
</TS>
