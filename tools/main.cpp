// quorix-box: inspect, verify, compact and load box files.

#include "BoxFileReader.h"
#include "TypedJson.h"

#include "store/BoxStore.h"
#include "store/records/Records.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <iostream>
#include <string>

using namespace quorix;
using namespace quorix::store;
using tools::Json;

namespace {

constexpr const char *kUsage = R"(Usage: quorix-box COMMAND FILE

Inspects the box files of the Quorix cache (FILE is a box's ".vesk" data file).

Commands:
  dump FILE      print every live entry in key order, one JSON line each:
                 {"key": K, "value": V} with V in typed JSON (lossless)
  verify [--records] FILE
                 print the number of frames, live keys and obsolete frames;
                 exit 1 when the file has a torn or corrupt tail, 2 when a
                 frame cannot be decoded. With --records, every record of
                 the cache's types (ids 1-9) must also fit its type's fields:
                 a record that does not exits 2 naming the key and the field
  salvage [--list] FILE
                 find the good frames after the damaged part(s) of a file
                 (an open keeps the frames before the first damage, takes
                 back the entries of the good frames after it whose keys it
                 does not hold, and keeps the file as found beside the box,
                 NAME.vesk.damaged-TIME, for the rest: the values of keys
                 it held). Prints the entries those frames leave, in key order,
                 as dump lines that load takes; with --list, one JSON line
                 per good frame: {"offset", "length", "key", "deletion"}.
                 The damaged ranges and a summary go to standard error.
                 A salvaged entry overwrites the box's entry of the same key
                 when loaded, so look at them before loading them
  compact FILE   (writes) rewrite the file without obsolete frames
  load FILE      (writes) read dump lines from standard input and put each
                 entry into the box, creating the file if needed

dump and verify only read: they never take over a lock file and never
truncate. A box that a running program has open is refused.
)";

// Hands the code back so that a command can report and leave in one statement. 1 is the general
// failure, 2 an undecodable frame and 64 a wrong command line.
int fail(const QString &message, int code = 1) {
    std::fprintf(stderr, "quorix-box: %s\n", qPrintable(message));
    return code;
}

// With the generic fallback on, dump and salvage work without registering any record type.
CodecRegistry genericCodecs() {
    CodecRegistry codecs;
    codecs.setGenericFallback(true);
    return codecs;
}

// Bytes with no good frame at all are not a box with a damaged tail but not a box file.
void refuseGarbage(const QString &path, const tools::Inspection &inspection) {
    // An empty file passes: it has no valid frame either, but it counts as a box without entries.
    if (inspection.scan.goodEnd == 0 && inspection.fileSize > 0)
        throw BoxError(QStringLiteral("%1: not a box file (no valid frame at its start: %2)")
                           .arg(path, inspection.scan.badReason));
}

void reportTail(const QString &path, const ScanResult &scan) {
    // Goes to standard error, which keeps the standard output of dump to JSON lines that load can
    // read.
    std::fprintf(stderr, "quorix-box: %s: torn or corrupt tail at byte offset %lld (%s); an open drops it\n",
                 qPrintable(path), qlonglong(scan.goodEnd), qPrintable(scan.badReason));
}

void printLine(const Json &j, std::string &line) {
    // By default the library throws on text that is not valid UTF-8; the replace handler writes a
    // substitution character instead, so one bad string does not stop the output. The caller's
    // buffer is reused from line to line.
    line = j.dump(-1, ' ', false, Json::error_handler_t::replace);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Prints every live entry of an index over frames as a dump line, in key order, one at a time.
void printEntries(const BoxIndex &index, const CodecRegistry &codecs) {
    std::string line;
    for (const quint32 id : index.order()) {
        // The key order can still hold ids of entries that are no longer live.
        if (!index.isLive(id))
            continue;
        const BoxIndex::Entry &entry = index.at(id);
        // Json is the ordered kind, so the key comes before the value in the printed line.
        Json j = Json::object();
        j["key"] = tools::keyToJson(index.keyOf(id));
        j["value"] = tools::valueToJson(tools::valueOfFrame(entry.frame, entry.length, codecs));
        printLine(j, line);
    }
}

// A damaged tail does not change the exit code: the good entries are printed, the damage is
// reported and the result is 0. Use verify to learn about damage from the exit code.
int dump(const QString &path) {
    const auto codecs = genericCodecs();
    const auto inspection = tools::inspectBoxFile(path, codecs);
    refuseGarbage(path, *inspection);
    printEntries(inspection->live, codecs);
    if (!inspection->scan.complete)
        reportTail(path, inspection->scan);
    return 0;
}

int verify(const QString &path, bool records) {
    auto codecs = genericCodecs();
    // The codecs are registered before the file is inspected, since the records are decoded there.
    // A record that does not fit raises FrameDecodeError, which main turns into exit code 2.
    if (records)
        store::registerRecordCodecs(codecs);
    const auto inspection = tools::inspectBoxFile(path, codecs);
    refuseGarbage(path, *inspection);
    // The counts are printed before the tail is judged, so a damaged file shows them too and then
    // exits with 1.
    std::printf("frames: %lld\nlive keys: %lld\nobsolete frames: %lld\n", qlonglong(inspection->frames),
                qlonglong(inspection->live.live()), qlonglong(inspection->obsolete));
    if (!inspection->scan.complete) {
        std::printf("torn or corrupt tail at byte offset: %lld (%s)\n", qlonglong(inspection->scan.goodEnd),
                    qPrintable(inspection->scan.badReason));
        return 1;
    }
    return 0;
}

// Reads only. Damage is the expected case here, so finding it gives 0, as does a file without any,
// for which nothing goes to standard output.
int salvage(const QString &path, bool list) {
    const auto codecs = genericCodecs();
    const auto reading = tools::salvageBoxFile(path, codecs);
    const Salvage &found = reading->salvage;
    if (found.damaged.empty()) {
        std::fprintf(stderr, "quorix-box: %s: no damage; nothing to salvage\n", qPrintable(path));
        return 0;
    }
    for (const auto &range : found.damaged)
        std::fprintf(stderr, "quorix-box: %s: damaged bytes %lld to %lld (%s)\n", qPrintable(path),
                     qlonglong(range.from), qlonglong(range.to), qPrintable(range.reason));
    // The frames carry offsets, not bytes. Keys and values are read through this pointer, so
    // reading must stay alive until the last entry is printed.
    const char *data = reading->file.bytes->data();
    std::string line;
    // The list shows each good frame, including deletions and frames that a later one replaces;
    // the plain form shows just what is left after applying them.
    if (list) {
        for (const auto &frame : found.frames) {
            Json j = Json::object();
            j["offset"] = frame.offset;
            j["length"] = frame.length;
            j["key"] = tools::keyToJson(tools::keyOfFrame(data + frame.offset, frame.length, codecs));
            j["deletion"] = frame.deletion;
            printLine(j, line);
        }
    }
    // The entries the frames after the damage leave: the later frame of a key wins; a key they
    // delete is not an entry (it is counted).
    BoxIndex entries;
    qint64 deletions = 0;
    for (const auto &frame : found.frames) {
        // Loaded in the order found, as the later frame must win. Put a, put b, delete a gives 3
        // good frames, 1 deletion and 1 entry, b.
        entries.load(data + frame.offset, frame.offset, frame.length, frame.deletion);
        deletions += frame.deletion ? 1 : 0;
    }
    // Ends the loading before the index is asked for its order or its live count.
    entries.finishLoading();
    if (!list)
        printEntries(entries, codecs);
    std::fprintf(stderr, "quorix-box: %s: %lld good frames after the damage (%lld deletions), %lld entries\n",
                 qPrintable(path), qlonglong(found.frames.size()), deletions, qlonglong(entries.live()));
    return 0;
}

// Opens the box that FILE belongs to, as the program would.
Box *openForWriting(BoxStore &store, const QString &path) {
    // The path is checked before the store touches the folder, so a mistyped name leaves nothing
    // behind. A file that does not exist passes, which lets load create a box.
    const QFileInfo info(path);
    if (info.suffix() != QLatin1String("vesk"))
        throw BoxError(QStringLiteral("%1: a box data file ends in .vesk").arg(path));
    if (info.exists() && !info.isFile())
        throw BoxError(QStringLiteral("%1: not a regular file").arg(path));
    // Only the last suffix is dropped: chats.old.vesk names the box chats.old.
    const QString name = info.completeBaseName();
    if (name != name.toLower())
        throw BoxError(QStringLiteral("%1: box file names are lower case").arg(path));
    store.codecs().setGenericFallback(true);
    // The store takes the folder and openBox the bare name, so the path is split between these two
    // calls. The fallback is set before either.
    store.init(info.absolutePath());
    return store.openBox(name);
}

int compact(const QString &path) {
    BoxStore store;
    Box *box = openForWriting(store, path);
    // Both figures are read before compacting, because it changes the write offset and removes the
    // obsolete frames being reported.
    const qint64 before = box->writeOffset();
    const int obsolete = box->obsoleteFrames();
    box->compact();
    std::printf("removed %d obsolete frames: %lld -> %lld bytes\n", obsolete, qlonglong(before),
                qlonglong(box->writeOffset()));
    // The box was opened through this store, so its pointer is not used after this call.
    store.closeAll();
    return 0;
}

int load(const QString &path) {
    // Everything is parsed before anything is written, so a bad line changes nothing.
    std::vector<std::pair<BoxKey, BoxValue>> entries;
    std::string line;
    qint64 lineNo = 0;
    while (std::getline(std::cin, line)) {
        ++lineNo;
        // Blank lines are skipped but counted, so the line number in an error matches the input.
        if (line.empty())
            continue;
        try {
            const Json j = Json::parse(line);
            // Exactly these two members are accepted; an additional one is refused rather than
            // dropped silently.
            if (!j.is_object() || !j.contains("key") || !j.contains("value") || j.size() != 2)
                throw std::runtime_error("expected {\"key\": K, \"value\": V}");
            entries.emplace_back(tools::keyFromJson(j["key"]), tools::valueFromJson(j["value"]));
        } catch (const std::exception &e) {
            // Covers malformed JSON as well as values that are not typed JSON. The store is not
            // open yet, so returning here leaves the box as it was.
            return fail(
                QStringLiteral("standard input, line %1: %2").arg(lineNo).arg(QString::fromUtf8(e.what())));
        }
    }
    BoxStore store;
    Box *box = openForWriting(store, path);
    constexpr size_t kBatch = 1000;
    // 2500 entries go in as 1000, 1000 and 500; std::min keeps the last batch from running past
    // the end. With no entries the loop is skipped, but the box has still been opened.
    for (size_t i = 0; i < entries.size(); i += kBatch) {
        const auto end = entries.begin() + qsizetype(std::min(entries.size(), i + kBatch));
        box->putMany({entries.begin() + qsizetype(i), end});
    }
    // Counts the lines taken, so a key given twice counts as two.
    std::printf("loaded %lld entries\n", qlonglong(entries.size()));
    store.closeAll();
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Help wins wherever it stands among the arguments and goes to standard output with 0. A call
    // without arguments is a usage error, so the same text goes to standard error with 64.
    if (args.isEmpty() || args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 64 : 0;
    }
    QString command = args.first();
    // The flag is recognised only between the command and FILE. In verify FILE --records it is
    // not, so two arguments are expected, three are found, and the call ends with 64.
    const bool records =
        command == QLatin1String("verify") && args.size() == 3 && args.at(1) == QLatin1String("--records");
    const bool list =
        command == QLatin1String("salvage") && args.size() == 3 && args.at(1) == QLatin1String("--list");
    if (args.size() != (records || list ? 3 : 2))
        return fail(QStringLiteral("%1 takes one FILE (see --help)").arg(command), 64);
    const QString path = args.last();
    // The commands report trouble by throwing. Handlers are tried in order, so the one for
    // undecodable frames must stand before the general one to keep its exit code 2.
    try {
        if (command == QLatin1String("dump"))
            return dump(path);
        if (command == QLatin1String("verify"))
            return verify(path, records);
        if (command == QLatin1String("salvage"))
            return salvage(path, list);
        if (command == QLatin1String("compact"))
            return compact(path);
        if (command == QLatin1String("load"))
            return load(path);
        // Reached with exactly one FILE; an unknown command with another number of arguments has
        // already been refused above.
        return fail(QStringLiteral("unknown command \"%1\" (see --help)").arg(command), 64);
    } catch (const FrameDecodeError &e) {
        return fail(QStringLiteral("%1: cannot decode %2").arg(path, e.message()), 2);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
}
