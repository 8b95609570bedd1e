# Finds, at the top level, everything the application libraries, the app and their tests
# link against, so that the imported targets are visible in every subdirectory.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Concurrent Gui DBus Network Qml Quick QuickControls2 Widgets WebSockets HttpServer Test QuickTest)
find_package(QCoro6 REQUIRED COMPONENTS Core Network DBus)
find_package(Qt6Keychain REQUIRED)
