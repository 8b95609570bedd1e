// Replays every file of the given folders through the fuzz target, so that inputs the
// fuzzer once found stay fixed without needing clang or libFuzzer in the test run.

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    LLVMFuzzerInitialize(&argc, &argv);
    int count = 0;
    for (const QString &folder : app.arguments().mid(1)) {
        QDirIterator it(folder, QDir::Files);
        while (it.hasNext()) {
            QFile f(it.next());
            if (!f.open(QIODevice::ReadOnly))
                return 1;
            const QByteArray bytes = f.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                   size_t(bytes.size()));
            ++count;
        }
    }
    std::printf("replayed %d inputs\n", count);
    return count > 0 ? 0 : 1;
}
