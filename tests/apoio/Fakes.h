// Test doubles for the connection and the listening server, and a readable byte printer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/Servidor.h"
#include "terminal/Conexao.h"

namespace pdv::teste {

// Escape bytes as a person reads them: ESC as \e, control bytes as \xNN.
std::string Legivel(std::string_view bytes);

// A connection that records every send as its own chunk.
class FakeConexao : public TConexao {
public:
    explicit FakeConexao(std::string endereco = "127.0.0.1") : endereco(std::move(endereco)) {}

    void Envia(std::string_view bytes) override;
    std::string EnderecoRemoto() const override { return endereco; }

    std::string Tudo() const;  // every send joined
    void Esquece() { envios.clear(); }

    std::string endereco;
    std::vector<std::string> envios;
    // Runs before a send is recorded; it may throw to simulate a broken connection.
    std::function<void(std::string_view)> antesDeEnviar;
};

// A listening server that keeps its connections in a vector the test controls.
class FakeServidor : public TServidor {
public:
    void DefinePorta(int p) override { porta = p; }
    void Abre() override;
    void Fecha() override;
    bool Ativo() const override { return ativo; }
    int QuantidadeConexoes() const override { return static_cast<int>(conexoes.size()); }
    TConexao* Conexao(int indice) const override { return conexoes.at(static_cast<std::size_t>(indice)); }

    int porta = 0;
    bool ativo = false;
    int aberturas = 0;
    int fechamentos = 0;
    std::string falhaAoAbrir;  // when not empty, Abre throws TErro with this text
    std::vector<TConexao*> conexoes;
};

}  // namespace pdv::teste
