<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>CandidateRows</name>
    <message>
        <source>read as %1 garbled through %2</source>
        <translation>прочитано как %1, искажённое через %2</translation>
    </message>
    <message>
        <source>read as %1</source>
        <translation>прочитано как %1</translation>
    </message>
    <message>
        <source>Too long for this folder&apos;s file system: %1 UTF-16 units, it takes %2</source>
        <translation>Слишком длинное для файловой системы этой папки: %1 единиц UTF-16, допустимо %2</translation>
    </message>
    <message>
        <source>Too long for this folder&apos;s file system: %1 bytes, it takes %2</source>
        <translation>Слишком длинное для файловой системы этой папки: %1 байт, допустимо %2</translation>
    </message>
    <message>
        <source>Not a file name: a name cannot be empty, &quot;.&quot; or &quot;..&quot;</source>
        <translation>Это не имя файла: имя не может быть пустым, «.» или «..»</translation>
    </message>
    <message>
        <source>A file name cannot hold a &quot;/&quot;</source>
        <translation>Имя файла не может содержать «/»</translation>
    </message>
    <message>
        <source>A file name cannot hold a NUL character</source>
        <translation>Имя файла не может содержать символ NUL</translation>
    </message>
    <message>
        <source>The new name begins with &quot;.&quot;: the file would be hidden, so it is left unchecked</source>
        <translation>Новое имя начинается с «.»: файл стал бы скрытым, поэтому отметка снята</translation>
    </message>
    <message>
        <source>Original name: %1</source>
        <translation>Исходное имя: %1</translation>
    </message>
    <message>
        <source>Another file here is already called &quot;%1&quot;</source>
        <translation>Здесь уже есть файл с именем «%1»</translation>
    </message>
    <message>
        <source>Another file would also be renamed to &quot;%1&quot;</source>
        <translation>Другой файл тоже получил бы имя «%1»</translation>
    </message>
</context>
<context>
    <name>Failure</name>
    <message>
        <source>Operation not permitted</source>
        <translation>Операция не позволена</translation>
    </message>
    <message>
        <source>No such file or directory</source>
        <translation>Нет такого файла или каталога</translation>
    </message>
    <message>
        <source>No such process</source>
        <translation>Нет такого процесса</translation>
    </message>
    <message>
        <source>Interrupted system call</source>
        <translation>Прерван системный вызов</translation>
    </message>
    <message>
        <source>Input/output error</source>
        <translation>Ошибка ввода/вывода</translation>
    </message>
    <message>
        <source>No such device or address</source>
        <translation>Нет такого устройства или адреса</translation>
    </message>
    <message>
        <source>Argument list too long</source>
        <translation>Слишком длинный список аргументов</translation>
    </message>
    <message>
        <source>Exec format error</source>
        <translation>Ошибка формата выполняемого файла</translation>
    </message>
    <message>
        <source>Bad file descriptor</source>
        <translation>Неправильный дескриптор файла</translation>
    </message>
    <message>
        <source>No child processes</source>
        <translation>Нет дочерних процессов</translation>
    </message>
    <message>
        <source>Resource temporarily unavailable</source>
        <translation>Ресурс временно недоступен</translation>
    </message>
    <message>
        <source>Cannot allocate memory</source>
        <translation>Невозможно выделить память</translation>
    </message>
    <message>
        <source>Permission denied</source>
        <translation>Отказано в доступе</translation>
    </message>
    <message>
        <source>Bad address</source>
        <translation>Неправильный адрес</translation>
    </message>
    <message>
        <source>Block device required</source>
        <translation>Требуется блочное устройство</translation>
    </message>
    <message>
        <source>Device or resource busy</source>
        <translation>Устройство или ресурс занято</translation>
    </message>
    <message>
        <source>File exists</source>
        <translation>Файл существует</translation>
    </message>
    <message>
        <source>Invalid cross-device link</source>
        <translation>Неверная ссылка между устройствами</translation>
    </message>
    <message>
        <source>No such device</source>
        <translation>Нет такого устройства</translation>
    </message>
    <message>
        <source>Not a directory</source>
        <translation>Это не каталог</translation>
    </message>
    <message>
        <source>Is a directory</source>
        <translation>Это каталог</translation>
    </message>
    <message>
        <source>Invalid argument</source>
        <translation>Недопустимый аргумент</translation>
    </message>
    <message>
        <source>Too many open files in system</source>
        <translation>Слишком много открытых файлов в системе</translation>
    </message>
    <message>
        <source>Too many open files</source>
        <translation>Слишком много открытых файлов</translation>
    </message>
    <message>
        <source>Inappropriate ioctl for device</source>
        <translation>Неприменимый к данному устройству ioctl</translation>
    </message>
    <message>
        <source>Text file busy</source>
        <translation>Текстовый файл занят</translation>
    </message>
    <message>
        <source>File too large</source>
        <translation>Файл слишком велик</translation>
    </message>
    <message>
        <source>No space left on device</source>
        <translation>На устройстве не осталось свободного места</translation>
    </message>
    <message>
        <source>Illegal seek</source>
        <translation>Недопустимая операция смещения</translation>
    </message>
    <message>
        <source>Read-only file system</source>
        <translation>Файловая система доступна только для чтения</translation>
    </message>
    <message>
        <source>Too many links</source>
        <translation>Слишком много ссылок</translation>
    </message>
    <message>
        <source>Broken pipe</source>
        <translation>Обрыв канала</translation>
    </message>
    <message>
        <source>Numerical argument out of domain</source>
        <translation>Числовой аргумент вне области определения</translation>
    </message>
    <message>
        <source>Numerical result out of range</source>
        <translation>Числовой результат вне представимого диапазона</translation>
    </message>
    <message>
        <source>Resource deadlock avoided</source>
        <translation>Предотвращена тупиковая ситуация при обращении к ресурсу</translation>
    </message>
    <message>
        <source>File name too long</source>
        <translation>Слишком длинное имя файла</translation>
    </message>
    <message>
        <source>No locks available</source>
        <translation>Нет доступных блокировок</translation>
    </message>
    <message>
        <source>Function not implemented</source>
        <translation>Функция не реализована</translation>
    </message>
    <message>
        <source>Directory not empty</source>
        <translation>Каталог не пуст</translation>
    </message>
    <message>
        <source>Too many levels of symbolic links</source>
        <translation>Слишком много уровней символьных ссылок</translation>
    </message>
    <message>
        <source>No message of desired type</source>
        <translation>Нет сообщения желаемого типа</translation>
    </message>
    <message>
        <source>Identifier removed</source>
        <translation>Идентификатор был удален</translation>
    </message>
    <message>
        <source>Channel number out of range</source>
        <translation>Номер канала вне диапазона</translation>
    </message>
    <message>
        <source>Level 2 not synchronized</source>
        <translation>Уровень 2 не синхронизирован</translation>
    </message>
    <message>
        <source>Level 3 halted</source>
        <translation>Уровень 3 остановлен</translation>
    </message>
    <message>
        <source>Level 3 reset</source>
        <translation>Уровень 3 сброшен</translation>
    </message>
    <message>
        <source>Link number out of range</source>
        <translation>Число ссылок вне допустимого диапазона</translation>
    </message>
    <message>
        <source>Protocol driver not attached</source>
        <translation>Драйвер протокола не подсоединен</translation>
    </message>
    <message>
        <source>No CSI structure available</source>
        <translation>Нет доступной CSI-структуры</translation>
    </message>
    <message>
        <source>Level 2 halted</source>
        <translation>Уровень 2 остановлен</translation>
    </message>
    <message>
        <source>Invalid exchange</source>
        <translation>Некорректный обмен</translation>
    </message>
    <message>
        <source>Invalid request descriptor</source>
        <translation>Неверный дескриптор запроса</translation>
    </message>
    <message>
        <source>Exchange full</source>
        <translation>Обмен полный</translation>
    </message>
    <message>
        <source>No anode</source>
        <translation>Нет anode</translation>
    </message>
    <message>
        <source>Invalid request code</source>
        <translation>Неверный код запроса</translation>
    </message>
    <message>
        <source>Invalid slot</source>
        <translation>Некорректный слот</translation>
    </message>
    <message>
        <source>Bad font file format</source>
        <translation>Неверный формат файла со шрифтом</translation>
    </message>
    <message>
        <source>Device not a stream</source>
        <translation>Устройство не является потоком</translation>
    </message>
    <message>
        <source>No data available</source>
        <translation>Нет доступных данных</translation>
    </message>
    <message>
        <source>Timer expired</source>
        <translation>Таймер истек</translation>
    </message>
    <message>
        <source>Out of streams resources</source>
        <translation>Недостаточно потоковых ресурсов</translation>
    </message>
    <message>
        <source>Machine is not on the network</source>
        <translation>Машина не в сети</translation>
    </message>
    <message>
        <source>Package not installed</source>
        <translation>Пакет не установлен</translation>
    </message>
    <message>
        <source>Object is remote</source>
        <translation>Это удаленный объект</translation>
    </message>
    <message>
        <source>Link has been severed</source>
        <translation>Соединение было разорвано</translation>
    </message>
    <message>
        <source>Advertise error</source>
        <translation>Ошибка объявления</translation>
    </message>
    <message>
        <source>Srmount error</source>
        <translation>Ошибка Srmount</translation>
    </message>
    <message>
        <source>Communication error on send</source>
        <translation>Ошибка связи при отправке</translation>
    </message>
    <message>
        <source>Protocol error</source>
        <translation>Ошибка протокола</translation>
    </message>
    <message>
        <source>Multihop attempted</source>
        <translation>Попытка Multihop</translation>
    </message>
    <message>
        <source>RFS specific error</source>
        <translation>Специфичная для RFS ошибка</translation>
    </message>
    <message>
        <source>Bad message</source>
        <translation>Неправильное сообщение</translation>
    </message>
    <message>
        <source>Value too large for defined data type</source>
        <translation>Значение слишком велико для такого типа данных</translation>
    </message>
    <message>
        <source>Name not unique on network</source>
        <translation>Имя не уникально в сети</translation>
    </message>
    <message>
        <source>File descriptor in bad state</source>
        <translation>Дескриптор файла в плохом состоянии</translation>
    </message>
    <message>
        <source>Remote address changed</source>
        <translation>Удаленный адрес был изменен</translation>
    </message>
    <message>
        <source>Can not access a needed shared library</source>
        <translation>Невозможно получить доступ к нужной разделяемой библиотеке</translation>
    </message>
    <message>
        <source>Accessing a corrupted shared library</source>
        <translation>Обращение к поврежденной разделяемой библиотеке</translation>
    </message>
    <message>
        <source>.lib section in a.out corrupted</source>
        <translation>Секция .lib в a.out повреждена</translation>
    </message>
    <message>
        <source>Attempting to link in too many shared libraries</source>
        <translation>Попытка подключить слишком много разделяемый библиотек</translation>
    </message>
    <message>
        <source>Cannot exec a shared library directly</source>
        <translation>Невозможно непосредственно выполнить разделяемую библиотеку</translation>
    </message>
    <message>
        <source>Invalid or incomplete multibyte or wide character</source>
        <translation>Неверный или неполный мультибайтный или широкий символ</translation>
    </message>
    <message>
        <source>Interrupted system call should be restarted</source>
        <translation>Прерванный системный вызов следует перезапустить</translation>
    </message>
    <message>
        <source>Streams pipe error</source>
        <translation>Ошибка потоков канала</translation>
    </message>
    <message>
        <source>Too many users</source>
        <translation>Слишком много пользователей</translation>
    </message>
    <message>
        <source>Socket operation on non-socket</source>
        <translation>Операция для сокета применена к не-сокету</translation>
    </message>
    <message>
        <source>Destination address required</source>
        <translation>Требуется указать адрес назначения</translation>
    </message>
    <message>
        <source>Message too long</source>
        <translation>Сообщение слишком длинное</translation>
    </message>
    <message>
        <source>Protocol wrong type for socket</source>
        <translation>Неподдерживаемый тип протокола для сокета</translation>
    </message>
    <message>
        <source>Protocol not available</source>
        <translation>Протокол недоступен</translation>
    </message>
    <message>
        <source>Protocol not supported</source>
        <translation>Протокол не поддерживается</translation>
    </message>
    <message>
        <source>Socket type not supported</source>
        <translation>Неподдерживаемый тип сокета</translation>
    </message>
    <message>
        <source>Operation not supported</source>
        <translation>Неподдерживаемая операция</translation>
    </message>
    <message>
        <source>Protocol family not supported</source>
        <translation>Неподдерживаемое семейство протоколов</translation>
    </message>
    <message>
        <source>Address family not supported by protocol</source>
        <translation>Семейство адресов не поддерживается протоколом</translation>
    </message>
    <message>
        <source>Address already in use</source>
        <translation>Адрес уже используется</translation>
    </message>
    <message>
        <source>Cannot assign requested address</source>
        <translation>Невозможно назначить запрошенный адрес</translation>
    </message>
    <message>
        <source>Network is down</source>
        <translation>Сеть не работает</translation>
    </message>
    <message>
        <source>Network is unreachable</source>
        <translation>Сеть недоступна</translation>
    </message>
    <message>
        <source>Network dropped connection on reset</source>
        <translation>Сетевое соединение было разорвано</translation>
    </message>
    <message>
        <source>Software caused connection abort</source>
        <translation>Программа вызвала разрыв соединения</translation>
    </message>
    <message>
        <source>Connection reset by peer</source>
        <translation>Соединение разорвано другой стороной</translation>
    </message>
    <message>
        <source>No buffer space available</source>
        <translation>Недостаточно буферного пространства</translation>
    </message>
    <message>
        <source>Transport endpoint is already connected</source>
        <translation>Конечная точка передачи уже подсоединена</translation>
    </message>
    <message>
        <source>Transport endpoint is not connected</source>
        <translation>Конечная точка передачи не подсоединена</translation>
    </message>
    <message>
        <source>Cannot send after transport endpoint shutdown</source>
        <translation>Невозможно отправить данные после выключения конечной точки передачи</translation>
    </message>
    <message>
        <source>Too many references: cannot splice</source>
        <translation>Слишком много ссылок: невозможно объединить</translation>
    </message>
    <message>
        <source>Connection timed out</source>
        <translation>Время ожидания соединения истекло</translation>
    </message>
    <message>
        <source>Connection refused</source>
        <translation>В соединении отказано</translation>
    </message>
    <message>
        <source>Host is down</source>
        <translation>Узел выключен</translation>
    </message>
    <message>
        <source>No route to host</source>
        <translation>Нет маршрута до узла</translation>
    </message>
    <message>
        <source>Operation already in progress</source>
        <translation>Операция уже выполняется</translation>
    </message>
    <message>
        <source>Operation now in progress</source>
        <translation>Операция выполняется в данный момент</translation>
    </message>
    <message>
        <source>Stale file handle</source>
        <translation>Устаревший дескриптор файла</translation>
    </message>
    <message>
        <source>Structure needs cleaning</source>
        <translation>Структуру необходимо почистить</translation>
    </message>
    <message>
        <source>Not a XENIX named type file</source>
        <translation>Не является файлом именованного типа XENIX</translation>
    </message>
    <message>
        <source>No XENIX semaphores available</source>
        <translation>Семафоры XENIX недоступны</translation>
    </message>
    <message>
        <source>Is a named type file</source>
        <translation>Является файлом именованного типа</translation>
    </message>
    <message>
        <source>Remote I/O error</source>
        <translation>Ошибка удаленного ввода/вывода</translation>
    </message>
    <message>
        <source>Disk quota exceeded</source>
        <translation>Превышена дисковая квота</translation>
    </message>
    <message>
        <source>No medium found</source>
        <translation>Носитель не найден</translation>
    </message>
    <message>
        <source>Wrong medium type</source>
        <translation>Неправильный тип носителя</translation>
    </message>
    <message>
        <source>Operation canceled</source>
        <translation>Операция отменена</translation>
    </message>
    <message>
        <source>Required key not available</source>
        <translation>Требуемый ключ недоступен</translation>
    </message>
    <message>
        <source>Key has expired</source>
        <translation>Время жизни ключа истекло</translation>
    </message>
    <message>
        <source>Key has been revoked</source>
        <translation>Ключ был отозван</translation>
    </message>
    <message>
        <source>Key was rejected by service</source>
        <translation>Ключ был отвергнут службой</translation>
    </message>
    <message>
        <source>Owner died</source>
        <translation>Владелец умер</translation>
    </message>
    <message>
        <source>State not recoverable</source>
        <translation>Состояние нельзя восстановить</translation>
    </message>
    <message>
        <source>Operation not possible due to RF-kill</source>
        <translation>Операция не позволяется из-за RF-kill</translation>
    </message>
    <message>
        <source>Memory page has hardware error</source>
        <translation>В странице памяти аппаратная ошибка</translation>
    </message>
    <message>
        <source>The journal of the last run in this folder cannot be used: </source>
        <translation>Журнал последнего запуска в этой папке нельзя использовать: </translation>
    </message>
    <message>
        <source>The journal of this run cannot be written: </source>
        <translation>Журнал этого запуска не удаётся записать: </translation>
    </message>
    <message>
        <source>The run is done, but its journal could not be written: </source>
        <translation>Запуск выполнен, но его журнал не удалось записать: </translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Переполнение</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>Индекс вне допустимого диапазона</translation>
    </message>
    <message>
        <source>Input past end of file</source>
        <translation>Чтение за концом файла</translation>
    </message>
    <message>
        <source>A character has no Windows-1251 code and cannot be written</source>
        <translation>У символа нет кода в Windows-1251, его нельзя записать</translation>
    </message>
    <message>
        <source>Not a plain file name: it is empty, &quot;.&quot; or &quot;..&quot;, or holds &quot;/&quot;</source>
        <translation>Недопустимое имя файла: оно пустое, «.» или «..» либо содержит «/»</translation>
    </message>
    <message>
        <source>Not a regular file (a folder, pipe, socket or device)</source>
        <translation>Не обычный файл (папка, канал, сокет или устройство)</translation>
    </message>
    <message>
        <source>The new name begins with &quot;.&quot;: the file would be hidden, so it is left as it is</source>
        <translation>Новое имя начинается с «.»: файл стал бы скрытым, поэтому он оставлен как есть</translation>
    </message>
    <message>
        <source>Division by zero</source>
        <translation>Деление на ноль</translation>
    </message>
    <message>
        <source>The folder was replaced since its files were listed: read it again</source>
        <translation>Папка была заменена после того, как был прочитан список её файлов: прочитайте её заново</translation>
    </message>
    <message>
        <source>Unknown failure</source>
        <translation>Неизвестная ошибка</translation>
    </message>
    <message>
        <source>its old name &quot;%1&quot; is taken</source>
        <translation>его прежнее имя «%1» занято</translation>
    </message>
    <message>
        <source>it was changed after the run; it is kept as &quot;%1&quot;</source>
        <translation>он изменился после запуска; он сохранён как «%1»</translation>
    </message>
    <message>
        <source>the file it was copied from, &quot;%1&quot;, was changed or removed</source>
        <translation>файл, с которого он скопирован, «%1», изменён или удалён</translation>
    </message>
    <message>
        <source>it is no longer there</source>
        <translation>его больше нет</translation>
    </message>
    <message>
        <source>it was changed after the run</source>
        <translation>он изменился после запуска</translation>
    </message>
    <message>
        <source>the folder is not the one the run was in</source>
        <translation>это не та папка, в которой был запуск</translation>
    </message>
    <message>
        <source>1 file was not changed back:</source>
        <translation>1 файл не возвращён:</translation>
    </message>
    <message>
        <source>%1 files were not changed back:</source>
        <translation>Не возвращено файлов: %1.</translation>
    </message>
</context>
<context>
    <name>InputDialog</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
</context>
<context>
    <name>Korvane</name>
    <message>
        <source>Error of file &quot;%1&quot;: %2</source>
        <translation>Ошибка файла «%1»: %2</translation>
    </message>
    <message>
        <source>Program terminated.</source>
        <translation>Программа завершена.</translation>
    </message>
    <message>
        <source>The table was not changed.</source>
        <translation>Таблица не изменена.</translation>
    </message>
</context>
<context>
    <name>MessageDialog</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Да</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Нет</translation>
    </message>
    <message>
        <source>&amp;Abort</source>
        <translation>&amp;Прервать</translation>
    </message>
    <message>
        <source>&amp;Retry</source>
        <translation>П&amp;овторить</translation>
    </message>
    <message>
        <source>&amp;Ignore</source>
        <translation>Пр&amp;опустить</translation>
    </message>
</context>
<context>
    <name>RunBatch</name>
    <message>
        <source>Copy %1 files of %2</source>
        <translation>Копирование: %1 из %2</translation>
    </message>
    <message>
        <source>Rename %1 files of %2</source>
        <translation>Переименование: %1 из %2</translation>
    </message>
    <message>
        <source>Error %1: %2<byte value="xd"/>
<byte value="xd"/>
%3<byte value="xd"/>
%4<byte value="xd"/>
to<byte value="xd"/>
%5</source>
        <translation>Ошибка %1: %2<byte value="xd"/>
<byte value="xd"/>
%3<byte value="xd"/>
%4<byte value="xd"/>
в<byte value="xd"/>
%5</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копировать</translation>
    </message>
    <message>
        <source>Rename</source>
        <translation>Переименовать</translation>
    </message>
</context>
<context>
    <name>korvane</name>
    <message>
        <source>Gives Latin names to files whose names hold Russian letters.</source>
        <translation>Даёт латинские имена файлам, в именах которых есть русские буквы.</translation>
    </message>
    <message>
        <source>Show this help and exit.</source>
        <translation>Показать эту справку и выйти.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Показать версию и выйти.</translation>
    </message>
    <message>
        <source>folder</source>
        <translation>папка</translation>
    </message>
    <message>
        <source>The folder to open (a file opens its folder); the working folder if none.</source>
        <translation>Папка, которую открыть (файл открывает свою папку); без неё — рабочая папка.</translation>
    </message>
    <message>
        <source>[folder]</source>
        <translation>[папка]</translation>
    </message>
    <message>
        <source>Try &apos;korvane --help&apos; for more information.</source>
        <translation>Подробнее: «korvane --help».</translation>
    </message>
</context>
<context>
    <name>korvane-cli</name>
    <message>
        <source>Try &apos;korvane-cli --help&apos; for more information.</source>
        <translation>Подробнее: «korvane-cli --help».</translation>
    </message>
    <message>
        <source>Gives Latin names to files whose names hold Russian letters, with the letter table of
Korvane: Жук.txt becomes Zhuk.txt, ЖУК.txt becomes ZHUK.txt. Each PATH is a folder,
whose files are treated, or a file. An existing file is never replaced and a copy is
never left half-written: a file that cannot be treated keeps its name, the failure is
printed and the run goes on.</source>
        <translation>Даёт латинские имена файлам, в именах которых есть русские буквы, по таблице букв
Korvane: Жук.txt становится Zhuk.txt, ЖУК.txt — ZHUK.txt. Каждый PATH — папка,
файлы которой обрабатываются, или файл. Существующий файл никогда не заменяется, а копия
никогда не остаётся недописанной: файл, который не удалось обработать, сохраняет имя,
ошибка выводится, и работа продолжается.</translation>
    </message>
    <message>
        <source>Usage</source>
        <translation>Использование</translation>
    </message>
    <message>
        <source>OPTIONS</source>
        <translation>ПАРАМЕТРЫ</translation>
    </message>
    <message>
        <source>Options</source>
        <translation>Параметры</translation>
    </message>
    <message>
        <source>Positionals</source>
        <translation>Аргументы</translation>
    </message>
    <message>
        <source>Print what would be done; change nothing</source>
        <translation>Показать, что было бы сделано, ничего не меняя</translation>
    </message>
    <message>
        <source>Copy each file to its new name, not rename it (a link is copied as a link)</source>
        <translation>Копировать каждый файл под новым именем, а не переименовывать (ссылка копируется как ссылка)</translation>
    </message>
    <message>
        <source>Descend into sub-folders (links to folders are not followed)</source>
        <translation>Обходить вложенные папки (по ссылкам на папки не переходить)</translation>
    </message>
    <message>
        <source>Also give sub-folders Latin names, deepest first</source>
        <translation>Давать латинские имена и вложенным папкам, начиная с самых глубоких</translation>
    </message>
    <message>
        <source>The letter table to use, in the form of Letters.txt
(by default the one the window uses, or the built-in
default table where there is none)</source>
        <translation>Таблица букв в формате Letters.txt
(по умолчанию та же, что у окна, или встроенная
таблица, если её нет)</translation>
    </message>
    <message>
        <source>Use the standard table NAME (see --list-standards)
instead of Letters.txt</source>
        <translation>Взять стандартную таблицу NAME (см. --list-standards)
вместо Letters.txt</translation>
    </message>
    <message>
        <source>List the standard tables and exit</source>
        <translation>Показать стандартные таблицы и выйти</translation>
    </message>
    <message>
        <source>Write no journal: the run cannot be taken back by --undo
or by the window&apos;s Undo</source>
        <translation>Не вести журнал: запуск нельзя будет отменить ни через --undo,
ни кнопкой «Отменить» в окне</translation>
    </message>
    <message>
        <source>Stop at the first failure</source>
        <translation>Остановиться на первой ошибке</translation>
    </message>
    <message>
        <source>Print only failures: no line per file, no progress</source>
        <translation>Выводить только ошибки: без строк о файлах и без хода работы</translation>
    </message>
    <message>
        <source>Print one JSON object per entry in place of its line</source>
        <translation>Выводить по объекту JSON на каждую запись вместо строки</translation>
    </message>
    <message>
        <source>A folder whose files to treat, or a file</source>
        <translation>Папка, файлы которой обработать, или файл</translation>
    </message>
    <message>
        <source>Print this help and exit</source>
        <translation>Показать эту справку и выйти</translation>
    </message>
    <message>
        <source>Print the version and exit</source>
        <translation>Показать версию и выйти</translation>
    </message>
    <message>
        <source>Each file done prints a line &apos;old -&gt; new&apos;. Names are shown with a backslash as \\, line
feed, tab and carriage return as \n, \t and \r, and every other byte of a control
character, bidirectional-text control or line separator, or of a name that is not valid
UTF-8, as \xNN (in --json&apos;s &apos;text&apos; field, as \uXXXX). Failures go to standard error.

Exit status: 0 when every file was done, 1 when some file failed or the journal of
the run could not be written, 2 for a usage error or a letter table that cannot be read.</source>
        <translation>Для каждого обработанного файла выводится строка «старое -&gt; новое». В именах обратная косая черта
показывается как \\, перевод строки, табуляция и возврат каретки — как \n, \t и \r, а любой другой
байт управляющего символа, символа управления направлением текста, разделителя строк или имени не
в UTF-8 — как \xNN (в поле «text» у --json — как \uXXXX). Ошибки выводятся в стандартный поток ошибок.

Код выхода: 0, если все файлы обработаны; 1, если какой-то файл не удалось обработать или журнал
запуска не удалось записать; 2 при ошибке в параметрах или если таблицу букв нельзя прочитать.</translation>
    </message>
    <message>
        <source>--folders gives folders new names and cannot be used with --copy</source>
        <translation>--folders даёт папкам новые имена и не сочетается с --copy</translation>
    </message>
    <message>
        <source>--table and --standard both name a table: give one</source>
        <translation>--table и --standard оба задают таблицу: укажите одно</translation>
    </message>
    <message>
        <source>no standard table &apos;%1&apos; (see --list-standards)</source>
        <translation>нет стандартной таблицы «%1» (см. --list-standards)</translation>
    </message>
    <message>
        <source>--undo takes back a run as it was done: give it the folder alone</source>
        <translation>--undo отменяет запуск так, как он был сделан: укажите только папку</translation>
    </message>
    <message>
        <source>missing PATH: name a folder or a file</source>
        <translation>нет PATH: укажите папку или файл</translation>
    </message>
    <message>
        <source>cannot read the letter table %1: %2</source>
        <translation>не удаётся прочитать таблицу букв %1: %2</translation>
    </message>
    <message>
        <source>not changed back: %1</source>
        <translation>не возвращено: %1</translation>
    </message>
    <message>
        <source>no run to take back here</source>
        <translation>здесь нечего отменять</translation>
    </message>
    <message>
        <source>Take back the last run in the folder DIR, from its journal,
checking every step against the folder; with -r, the last
run over DIR and its sub-folders, every folder of it</source>
        <translation>Отменить последний запуск в папке DIR по её журналу,
сверяя каждый шаг с папкой; с -r — последний запуск
по DIR и её подпапкам, во всех его папках</translation>
    </message>
</context>
<context>
    <name>korvane::frmLetters</name>
    <message>
        <source>cannot hold a &quot;/&quot; or a NUL character, because no file name can</source>
        <translation>не может содержать «/» или символ NUL, потому что их не может содержать ни одно имя файла</translation>
    </message>
    <message>
        <source>cannot hold a comma or a line break, because they separate the entries of &quot;Letters.txt&quot;</source>
        <translation>не может содержать запятую или перевод строки, потому что они разделяют записи в «Letters.txt»</translation>
    </message>
    <message>
        <source>holds a character that &quot;Letters.txt&quot; cannot store (it is written in the Windows-1251 code page)</source>
        <translation>содержит символ, который нельзя сохранить в «Letters.txt» (файл пишется в кодировке Windows-1251)</translation>
    </message>
    <message>
        <source> and </source>
        <translation> и </translation>
    </message>
    <message>
        <source>%1 both give &quot;%2&quot;: names can clash</source>
        <translation>%1 обе дают «%2»: имена могут совпасть</translation>
    </message>
    <message>
        <source>%1 all give &quot;%2&quot;: names can clash</source>
        <translation>%1 все дают «%2»: имена могут совпасть</translation>
    </message>
    <message>
        <source>Files with this letter cannot be copied to FAT, exFAT or NTFS</source>
        <translation>Файлы с этой буквой нельзя скопировать на FAT, exFAT или NTFS</translation>
    </message>
    <message>
        <source>Some players and older programs cannot show this</source>
        <translation>Некоторые плееры и старые программы не могут это показать</translation>
    </message>
    <message>
        <source>Letters</source>
        <translation>Буквы</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Standard...</source>
        <translation>Стандарт...</translation>
    </message>
    <message>
        <source>The Latin text of &quot;%1&quot; %2.<byte value="xd"/>
The letter keeps its text.</source>
        <translation>Латинская запись буквы «%1» %2.<byte value="xd"/>
У буквы остаётся прежняя запись.</translation>
    </message>
</context>
<context>
    <name>korvane::frmMain</name>
    <message>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Proposed names</source>
        <translation>Новые имена</translation>
    </message>
    <message>
        <source>Go!</source>
        <translation>Пуск!</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Копия</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>Обновить</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Изменить</translation>
    </message>
    <message>
        <source>Select all</source>
        <translation>Все</translation>
    </message>
    <message>
        <source>Select none</source>
        <translation>Ни одного</translation>
    </message>
    <message>
        <source>Letters...</source>
        <translation>Буквы...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Выход</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>Error %1: %2</source>
        <translation>Ошибка %1: %2</translation>
    </message>
    <message>
        <source>Drive error</source>
        <translation>Ошибка диска</translation>
    </message>
    <message>
        <source>%1 files with russian letters</source>
        <translation>Файлов с русскими буквами: %1</translation>
    </message>
    <message>
        <source>This folder holds %1 files with russian letters. The lists show the first %2; %3 are left out.</source>
        <translation>В этой папке файлов с русскими буквами: %1. В списках показаны первые %2; пропущено: %3.</translation>
    </message>
    <message>
        <source>Original name:<byte value="xd"/>
<byte value="xd"/>
%1</source>
        <translation>Исходное имя:<byte value="xd"/>
<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>The new name of &quot;%1&quot; cannot hold a &quot;/&quot; or a NUL character, because no file name can.<byte value="xd"/>
The file keeps its proposed name.</source>
        <translation>Новое имя для «%1» не может содержать «/» или символ NUL, потому что их не может содержать ни одно имя файла.<byte value="xd"/>
У файла остаётся предложенное имя.</translation>
    </message>
    <message>
        <source>Cannot open the folder &quot;%1&quot;: %2</source>
        <translation>Не удаётся открыть папку «%1»: %2</translation>
    </message>
    <message>
        <source>The run is done, but its journal could not be written: Undo may not find it after a crash.<byte value="xd"/>
<byte value="xd"/>
%1</source>
        <translation>Запуск выполнен, но его журнал не удалось записать: после сбоя отмена может его не найти.<byte value="xd"/>
<byte value="xd"/>
%1</translation>
    </message>
    <message>
        <source>Error %1: %2<byte value="xd"/>
<byte value="xd"/>
Remove<byte value="xd"/>
%3</source>
        <translation>Ошибка %1: %2<byte value="xd"/>
<byte value="xd"/>
Удалить<byte value="xd"/>
%3</translation>
    </message>
    <message>
        <source>The last run in this folder has nothing left to take back.</source>
        <translation>В последнем запуске в этой папке больше нечего отменять.</translation>
    </message>
    <message>
        <source>Undo the last run: %1 renamed, %2 copied?</source>
        <translation>Отменить последний запуск: переименовано %1, скопировано %2?</translation>
    </message>
    <message>
        <source>Undo %1 files of %2</source>
        <translation>Отмена: %1 из %2</translation>
    </message>
    <message>
        <source>Sub-folders</source>
        <translation>Подпапки</translation>
    </message>
    <message>
        <source>List the files of every folder below this one too, each with its path</source>
        <translation>Показать и файлы всех вложенных папок, каждый с его путём</translation>
    </message>
    <message>
        <source>Folders too</source>
        <translation>И папки</translation>
    </message>
    <message>
        <source>Reading the sub-folders: %1 folders read</source>
        <translation>Чтение подпапок: прочитано папок: %1</translation>
    </message>
    <message>
        <source>%1 of %2 files shown</source>
        <translation>Показано файлов: %1 из %2</translation>
    </message>
    <message>
        <source>%1 of %2 files shown; the rest are left for the next run</source>
        <translation>Показано файлов: %1 из %2; остальные останутся для следующего запуска</translation>
    </message>
    <message>
        <source>Undo the last run in this folder and its sub-folders: %1 folders?</source>
        <translation>Отменить последний запуск в этой папке и её подпапках (папок: %1)?</translation>
    </message>
    <message>
        <source>%1 files were not changed back:</source>
        <translation>Не возвращено файлов: %1:</translation>
    </message>
    <message>
        <source>Rename folders with russian letters too, after everything inside them, deepest first. A folder is never copied: with Copy checked its rows are skipped</source>
        <translation>Переименовать и папки с русскими буквами — после всего, что в них лежит, начиная с самых глубоких. Папка никогда не копируется: при отмеченном «Копия» её строки пропускаются</translation>
    </message>
</context>
<context>
    <name>korvane::frmStatus</name>
    <message>
        <source>Stop</source>
        <translation>Стоп</translation>
    </message>
</context>
</TS>
