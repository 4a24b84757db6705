// orvel-room-accounts FOLDER DOMAIN...
// Makes the room server's trust for one start (scripts/nats-server runs it): the operator's
// token (FOLDER/operator.jwt), the server configuration lines that preload every account
// (FOLDER/accounts.conf) and the platform's secrets, each environment's account and signing key
// (FOLDER/room-accounts.json). Every file is readable by this user alone.
#include "tools/room-service/RoomAccounts.h"

#include <sys/stat.h>

#include <fstream>
#include <iostream>

namespace {

bool WritePrivate(const std::filesystem::path& path, const std::string& text) {
    const mode_t previous = umask(077);
    std::ofstream file(path, std::ios::trunc);
    file << text;
    file.close();
    umask(previous);
    return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: orvel-room-accounts FOLDER DOMAIN...\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::vector<std::string> domains(argv + 2, argv + argc);
    std::optional<roomservice::RoomAccounts> accounts =
        roomservice::RoomAccounts::Generate(domains);
    if (!accounts) {
        std::cerr << "orvel-room-accounts: no keys could be made\n";
        return 1;
    }
    const std::filesystem::path operatorFile = std::filesystem::absolute(folder / "operator.jwt");
    if (!WritePrivate(operatorFile, accounts->OperatorToken()) ||
        !WritePrivate(folder / "accounts.conf", accounts->ServerConfiguration(operatorFile)) ||
        !WritePrivate(folder / "room-accounts.json", accounts->PlatformSecrets().dump(2) + "\n")) {
        std::cerr << "orvel-room-accounts: cannot write in " << folder.string() << "\n";
        return 1;
    }
    return 0;
}
