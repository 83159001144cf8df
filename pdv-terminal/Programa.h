// The pieces of the pdv-terminal program around the terminal model: network, receipt, modes.
#pragma once

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Roteiro.h"

namespace pdv::vt {

// Connects to host:porta over TCP, from the local address origem when it is not empty, IPv4
// first (the server keys its records by the dotted IPv4 peer address). Returns the socket, or
// -1 with a message in erro.
int Conecta(const std::string& host, const std::string& porta, const std::string& origem, std::string& erro);
// Sends every byte, waiting while the socket is full. False when the connection is broken.
bool EnviaTudo(int socket, std::string_view bytes);

// Where printed lines go: appended to a file at once, or kept for the standard output ("-").
class TCupom {
public:
    bool Abre(const std::optional<std::string>& destino, std::string& erro);
    void Linha(const std::string& linha);
    // The kept lines, one per row, when the destination is the standard output.
    void Final(std::FILE* saida) const;

private:
    std::ofstream arquivo_;
    bool saidaPadrao_ = false;
    std::vector<std::string> linhas_;
};

// Exit statuses of the program.
enum CodigoDeSaida { SaidaOk = 0, SaidaSemConexao = 1, SaidaUsoErrado = 2, SaidaSemSilencio = 3, SaidaConexaoEncerrada = 4 };

int RodaInterativo(const TOpcoes& opcoes, int socket, TCupom& cupom);
int RodaRoteiro(const TOpcoes& opcoes, const TRoteiro& roteiro, int socket, TCupom& cupom);

}  // namespace pdv::vt
