<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Connessione alla Base Unit in corso...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>In attesa del Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>Pronto a condividere su %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>Pronto a condividere</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>Condivisione su %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Condivisione in corso</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>Connessione non riuscita. Associare di nuovo il Lumicaster Button alla Base Unit.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Connessione con la Base Unit persa, riportare il Lumicaster Button nella sala riunioni %1.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Connessione con la Base Unit persa, riportare il Lumicaster Button nella sala riunioni.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Impossibile connettersi alla Base Unit. Verificare che la Base Unit sia accesa.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Impossibile connettersi al Lumicaster Button. Inserire il Button.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>La modalità di acquisizione predefinita può essere più veloce ma perdere alcuni dettagli.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>Questa modalità di acquisizione può catturare più dettagli ma con prestazioni inferiori.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>Impossibile cambiare la modalità di acquisizione</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>Batteria scarica! Rimane il %1%.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>È disponibile un aggiornamento di questa applicazione. Per evitare problemi di compatibilità, scaricare l'ultima versione dal Lumicaster Button tramite questo &lt;a href='%1'&gt;collegamento&lt;/a&gt;.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Start sharing</source>
        <translation>Avvia condivisione</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>Interrompi condivisione</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>Mostrami a schermo intero</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>Desktop condiviso</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>Principale</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>Esteso</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Informazioni su %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Esci</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Primary</source>
        <translation type="vanished"></translation>
    </message>
    <message>
        <source>Extended</source>
        <translation type="vanished"></translation>
    </message>
</context>
<context>
    <name>AboutDialog</name>
    <message>
        <source>Version number</source>
        <translation>Numero di versione</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Aggiornato</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Client Lumicaster</translation>
    </message>
    <message>
        <source>Lumicaster Button</source>
        <translation>Lumicaster Button</translation>
    </message>
    <message>
        <source>Lumicaster Base Unit</source>
        <translation>Lumicaster Base Unit</translation>
    </message>
    <message>
        <source>End User License Agreement</source>
        <translation>Contratto di licenza con l&apos;utente finale</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;Associato a %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;Associato da %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>Il proiettore si sta riscaldando ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>Il proiettore si sta spegnendo ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>Tutti i Button sono in uso da parte di un&apos;altra applicazione.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composizione dello schermo è piena. Fare clic sul Lumicaster Button e tenerlo premuto per mostrare il contenuto a schermo intero.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Impossibile condividere perché è in corso un aggiornamento.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Impossibile condividere.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composizione dello schermo è piena.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>Impossibile caricare %1.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Errore</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>Per usare la funzione del desktop esteso è necessario installare il Lumicaster Extension Pack.&lt;br&gt;È possibile scaricare l&apos;Extension Pack facendo clic sul collegamento seguente:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Chiudi</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>Errore in waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>Errore in waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>Errore in waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Impossibile connettersi al Button.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Impossibile connettersi al Button</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>Il descrittore della connessione è troppo lungo per essere inviato.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>La composizione dello schermo è piena. Fare clic sul Lumicaster Button e tenerlo premuto per mostrare il contenuto a schermo intero.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Impossibile condividere.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Impossibile condividere perché è in corso un aggiornamento.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Impossibile condividere perché la Base Unit non rileva alcuno schermo.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>È stato collegato un Button con numero di modello %1 che non supporta la moderazione. Associare e collegare un Button con numero di modello %2 per condividere durante una sessione moderata</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>La registrazione è attiva (livello: %1). Il file di registro viene salvato in %2.</translation>
    </message>
</context>
</TS>
