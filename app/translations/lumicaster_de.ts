<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>ClientCore</name>
    <message>
        <source>Connecting to Base Unit...</source>
        <translation>Verbindung zur Base Unit wird hergestellt...</translation>
    </message>
    <message>
        <source>Waiting for Lumicaster Button</source>
        <translation>Warten auf den Lumicaster Button</translation>
    </message>
    <message>
        <source>Ready to share on %1</source>
        <translation>Bereit zur Freigabe auf %1</translation>
    </message>
    <message>
        <source>Ready to share</source>
        <translation>Bereit zur Freigabe</translation>
    </message>
    <message>
        <source>Sharing on %1</source>
        <translation>Freigabe auf %1</translation>
    </message>
    <message>
        <source>Sharing</source>
        <translation>Freigabe läuft</translation>
    </message>
    <message>
        <source>Connection failed. Please pair the Lumicaster Button again with the Base Unit.</source>
        <translation>Verbindung fehlgeschlagen. Bitte koppeln Sie den Lumicaster Button erneut mit der Base Unit.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to meeting room %1.</source>
        <translation>Verbindung zur Base Unit verloren, bitte bringen Sie den Lumicaster Button in den Besprechungsraum %1 zurück.</translation>
    </message>
    <message>
        <source>Connection with Base Unit lost, please return Lumicaster Button to the meeting room.</source>
        <translation>Verbindung zur Base Unit verloren, bitte bringen Sie den Lumicaster Button in den Besprechungsraum zurück.</translation>
    </message>
    <message>
        <source>Could not connect to Base Unit. Please check if the Base Unit is switched on.</source>
        <translation>Keine Verbindung zur Base Unit möglich. Bitte prüfen Sie, ob die Base Unit eingeschaltet ist.</translation>
    </message>
    <message>
        <source>Could not connect with Lumicaster Button. Please plug in the Button.</source>
        <translation>Keine Verbindung zum Lumicaster Button möglich. Bitte stecken Sie den Button ein.</translation>
    </message>
    <message>
        <source>Default capture mode may capture faster but may lose some of the details.</source>
        <comment>Explanation of the default capture mode</comment>
        <translation>Der Standard-Aufnahmemodus ist eventuell schneller, kann aber Details verlieren.</translation>
    </message>
    <message>
        <source>This capture mode may capture more details but may have a lower performance.</source>
        <comment>Explanation of the detailed capture mode</comment>
        <translation>Dieser Aufnahmemodus erfasst mehr Details, ist aber eventuell langsamer.</translation>
    </message>
    <message>
        <source>Unable to change capture mode</source>
        <comment>Error message saying that switching to a new capture mode has failed</comment>
        <translation>Der Aufnahmemodus kann nicht geändert werden</translation>
    </message>
    <message>
        <source>Your battery is low! %1% left.</source>
        <translation>Ihr Akku ist fast leer! Noch %1%.</translation>
    </message>
    <message>
        <source>An update of this software application is available. To avoid any compatibility issues, please download the latest version from the Lumicaster Button via this &lt;a href='%1'&gt;link&lt;/a&gt;.</source>
        <translation>Eine Aktualisierung dieser Anwendung ist verfügbar. Um Kompatibilitätsprobleme zu vermeiden, laden Sie bitte die neueste Version über diesen &lt;a href='%1'&gt;Link&lt;/a&gt; vom Lumicaster Button herunter.</translation>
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
        <translation>Freigabe starten</translation>
    </message>
    <message>
        <source>Stop sharing</source>
        <translation>Freigabe beenden</translation>
    </message>
    <message>
        <source>Show me fullscreen</source>
        <translation>Mich im Vollbild zeigen</translation>
    </message>
    <message>
        <source>Shared Desktop</source>
        <comment>Menu to select which desktop is shown on the display</comment>
        <translation>Geteilter Desktop</translation>
    </message>
    <message>
        <source>Primary</source>
        <comment>Menu option that selects the primary desktop to be shown on the display</comment>
        <translation>Primär</translation>
    </message>
    <message>
        <source>Extended</source>
        <comment>Menu option that selects the extended desktop to be shown on the display</comment>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>About %1...</source>
        <translation>Über %1...</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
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
        <translation>Versionsnummer</translation>
    </message>
    <message>
        <source>Up-to-date</source>
        <translation>Aktuell</translation>
    </message>
    <message>
        <source>Lumicaster Client</source>
        <translation>Lumicaster Client</translation>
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
        <translation>Endbenutzer-Lizenzvertrag</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired with %1</source>
        <translation>&lt;br&gt;Gekoppelt mit %1</translation>
    </message>
    <message>
        <source>&lt;br&gt;Paired by %1</source>
        <translation>&lt;br&gt;Gekoppelt durch %1</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>BaseUnitConnection</name>
    <message>
        <source>The projector is warming up ...</source>
        <translation>Der Projektor wärmt sich auf ...</translation>
    </message>
    <message>
        <source>The projector is powering down ...</source>
        <translation>Der Projektor wird ausgeschaltet ...</translation>
    </message>
    <message>
        <source>All Buttons are in use by another application.</source>
        <translation>Alle Buttons werden von einer anderen Anwendung verwendet.</translation>
    </message>
</context>
<context>
    <name>ClassicProtocol</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Die Bildschirmaufteilung ist voll. Klicken und halten Sie den Lumicaster Button, um Inhalte im Vollbild zu zeigen.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Freigabe nicht möglich, da gerade ein Update läuft.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Freigabe nicht möglich.</translation>
    </message>
</context>
<context>
    <name>PrismletProtocol</name>
    <message>
        <source>Display Composition is full.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Die Bildschirmaufteilung ist voll.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Could not load %1.</source>
        <translation>%1 konnte nicht geladen werden.</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>SharedDesktopDialog</name>
    <message>
        <source>In order to use the extended desktop functionality, you need to install the Lumicaster Extension Pack.&lt;br&gt;You can download the Extension Pack by clicking on the link below:</source>
        <translation>Um die Funktion des erweiterten Desktops zu nutzen, müssen Sie das Lumicaster Extension Pack installieren.&lt;br&gt;Sie können das Extension Pack über den folgenden Link herunterladen:</translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</source>
        <translation>&lt;a href=&quot;https://www.lumicaster.example/extension-pack&quot;&gt;https://www.lumicaster.example/extension-pack&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
</context>
<context>
    <name>TVKAudioRecorder</name>
    <message>
        <source>Error in waveInPrepareHeader: %1
</source>
        <translation>Fehler in waveInPrepareHeader: %1
</translation>
    </message>
    <message>
        <source>Error in waveInAddBuffer: %1
</source>
        <translation>Fehler in waveInAddBuffer: %1
</translation>
    </message>
    <message>
        <source>Error in waveInStart: %1
</source>
        <translation>Fehler in waveInStart: %1
</translation>
    </message>
</context>
<context>
    <name>TVKUSBConnection</name>
    <message>
        <source>[TVKUSBConnection::mpConnect] Could not connect with dongle.</source>
        <translation>[TVKUSBConnection::mpConnect] Keine Verbindung zum Button möglich.</translation>
    </message>
    <message>
        <source>Could not connect with dongle</source>
        <translation>Keine Verbindung zum Button möglich</translation>
    </message>
    <message>
        <source>The descriptor of the connection is too long to be sent.</source>
        <translation>Die Beschreibung der Verbindung ist zu lang, um gesendet zu werden.</translation>
    </message>
</context>
<context>
    <name>UPServer</name>
    <message>
        <source>Display Composition is full. Click and hold the Lumicaster Button to show content fullscreen.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the display is already full.</comment>
        <translation>Die Bildschirmaufteilung ist voll. Klicken und halten Sie den Lumicaster Button, um Inhalte im Vollbild zu zeigen.</translation>
    </message>
    <message>
        <source>Unable to share.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not able to fullfill this request for some (unknown) reason.</comment>
        <translation>Freigabe nicht möglich.</translation>
    </message>
    <message>
        <source>Unable to share because update is in progress.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is currently updating.</comment>
        <translation>Freigabe nicht möglich, da gerade ein Update läuft.</translation>
    </message>
    <message>
        <source>Unable to share because the base unit cannot detect any display.</source>
        <comment>This message is shown when the user tries to add his desktop to the display, but the base unit is not attached to a display.</comment>
        <translation>Freigabe nicht möglich, da die Base Unit kein Anzeigegerät erkennt.</translation>
    </message>
    <message>
        <source>A Button with model number %1 has been connected that does not support moderation. Please pair and connect a Button with model number %2 to share during a moderation session</source>
        <translation>Es wurde ein Button mit der Modellnummer %1 angeschlossen, der keine Moderation unterstützt. Bitte koppeln und verbinden Sie einen Button mit der Modellnummer %2, um in einer moderierten Sitzung freizugeben</translation>
    </message>
</context>
<context>
    <name>message shown at application startup</name>
    <message>
        <source>Logging is enabled (level: %1). Log file is saved to %2.</source>
        <translation>Die Protokollierung ist aktiviert (Stufe: %1). Die Protokolldatei wird unter %2 gespeichert.</translation>
    </message>
</context>
</TS>
